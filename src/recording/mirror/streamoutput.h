#pragma once

#include "recording/mirror/framestore.h"
#include "recording/mirror/mirrorframe.h"
#include "recording/mirror/videowriter.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace quillora {

// Receives one stream's frames on its capture thread: keeps each complete one as the
// store's newest, hands it to the movie writer, and then to `onFrame`, which posts it
// to the GUI thread; and the window's end, which ends the movie's picture there and
// then goes to `onGone`. The two locks, the store's and the writer's, are never held
// together. Made only with what it hands frames to.
class StreamOutput {
public:
    StreamOutput(std::shared_ptr<FrameStore> store, std::shared_ptr<VideoWriter> writer,
                 std::function<void(const MirrorFrame &)> onFrame, std::function<void(HostTime)> onGone,
                 std::uint64_t generation)
        : m_store(std::move(store)), m_writer(std::move(writer)), m_onFrame(std::move(onFrame)),
          m_onGone(std::move(onGone)), m_generation(generation)
    {
    }

    void handleFrame(const MirrorFrame &frame) const;
    void handleGone(HostTime at) const;

private:
    std::shared_ptr<FrameStore> m_store;
    std::shared_ptr<VideoWriter> m_writer;
    std::function<void(const MirrorFrame &)> m_onFrame;
    std::function<void(HostTime)> m_onGone;
    std::uint64_t m_generation; // of the stream it belongs to
};

} // namespace quillora
