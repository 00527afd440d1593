#pragma once

#include "recording/hostclock.h"

#include <QImage>

namespace quillora {

// One frame of a mirrored window: its pixels in 32-bit BGRA (QImage::Format_RGB32 or
// ARGB32 in memory) and the host time it was captured at. The image is implicitly
// shared, so handing a frame on copies no pixels; it may sit over the capture's own
// buffers, so holders read it and never write into it.
struct MirrorFrame {
    QImage image;
    HostTime captureTime = 0;
    // False for a frame read while the window could not be seen (minimised, blank);
    // such frames are not shown, kept or recorded.
    bool complete = true;
};

} // namespace quillora
