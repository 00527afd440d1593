#include "recording/mirror/streamoutput.h"

namespace quillora {

void StreamOutput::handleFrame(const MirrorFrame &frame) const
{
    if (!frame.complete || frame.image.isNull())
        return;
    // A frame of a stream that was stopped or replaced since is refused here, so it
    // reaches neither the writer nor the view.
    if (!m_store->offer(frame, m_generation))
        return;
    m_writer->append(frame);
    m_onFrame(frame);
}

void StreamOutput::handleGone(HostTime at) const
{
    if (!m_store->isCurrent(m_generation))
        return;
    // The movie shows the window until the moment it went, and nothing after.
    m_writer->endPicture(at);
    m_onGone(at);
}

} // namespace quillora
