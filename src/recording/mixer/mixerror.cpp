/*
 * Picks the sentence for a failure: a fixed one when nothing was recorded, otherwise the stored
 * message or the media error's own description.
 */
#include "recording/mixer/mixerror.h"

#include "recording/recordingtexts.h"

namespace quillora::AudioMixer {

QString MixError::description() const
{
    return kind == Kind::NothingRecorded ? RecordingTexts::nothingRecorded() : message;
}

QString MixFailure::description() const
{
    if (const MixError *error = mixError())
        return error->description();
    return std::get<MediaError>(m_error).description();
}

} // namespace quillora::AudioMixer
