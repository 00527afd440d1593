#pragma once

#include "base/result.h"
#include "recording/mirror/mirrorframe.h"

#include <QSize>
#include <QString>

#include <chrono>
#include <functional>

namespace quillora {

// How one window is streamed: every frame of `size` (a window of another size scaled
// to fit inside it, keeping its shape, on black), no closer together than
// `minimumFrameInterval`, in 32-bit BGRA, no cursor, no sound.
struct StreamSettings {
    QSize size;
    std::chrono::nanoseconds minimumFrameInterval{1'000'000'000 / 15};
    int queueDepth = 5; // frames that can be held at once; a tick finding all held is skipped
    bool showsCursor = false;
};

using FrameHandler = std::function<void(const MirrorFrame &)>;
// Told once, on the source's thread, that the window has gone (closed, or its display
// with it), with the host time it was found gone at; no frame follows.
using GoneHandler = std::function<void(HostTime)>;

// The frames of one picked window, delivered on a thread of the source's own.
class WindowFrameSource {
public:
    virtual ~WindowFrameSource() = default;

    // Begins delivering frames to `onFrame`, and the window's end to `onGone`; fails,
    // delivering nothing, with a description of why (the window has gone, the server
    // refused).
    virtual Result<void, QString> start(const StreamSettings &settings, FrameHandler onFrame, GoneHandler onGone) = 0;
    // Ends the stream; once it returns, neither handler is called again.
    virtual void stop() = 0;
};

} // namespace quillora
