#pragma once

#include "base/result.h"

#include <QImage>
#include <QString>

#include <memory>

namespace quillora {

// The pictures of one media file, read with FFmpeg straight from the file, so the
// playing media player is never asked for them. Every call blocks: use it off the
// GUI thread, from one thread at a time.
class MediaFrameReader {
public:
    // Opens the file's best video stream; the error names the file and FFmpeg's reason.
    static Result<std::unique_ptr<MediaFrameReader>, QString> open(const QString &path);
    ~MediaFrameReader();

    // The frame shown at `seconds` (the last one whose time is at or before it; the
    // first frame for a time before it), turned upright by the stream's display
    // matrix. With a tolerance above 0, the first frame within that many seconds
    // of the time will do, which saves decoding up to it. A null image when the
    // file has no frame there or decoding fails.
    QImage frameAt(double seconds, double toleranceSeconds = 0);

private:
    struct Handles;
    explicit MediaFrameReader(std::unique_ptr<Handles> handles);

    std::unique_ptr<Handles> m_handles;
};

} // namespace quillora
