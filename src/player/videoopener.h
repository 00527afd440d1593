#pragma once

#include "store/video.h"

#include <QtPlugin>

namespace quillora {

// What the library and search pages need of the player: open a library record and
// move to a time in it. The player model implements it; tests pass a fake.
class VideoOpener {
public:
    virtual ~VideoOpener() = default;
    virtual void openVideo(const Video &video) = 0;
    virtual void seek(double seconds) = 0;
};

} // namespace quillora

Q_DECLARE_INTERFACE(quillora::VideoOpener, "org.quillora.VideoOpener")
