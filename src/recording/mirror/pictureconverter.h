#pragma once

#include "base/result.h"
#include "transcription/ffmpeghandles.h"

#include <QImage>
#include <QString>

namespace quillora {

// Turns BGRA pictures into the encoder's 4:2:0 frames of one size, scaling a
// picture of another size to it. Keeps its scaler and frame between calls; one thread.
class PictureConverter {
public:
    PictureConverter(int width, int height);

    // The converted picture, valid until the next call; fails with FFmpeg's text.
    Result<AVFrame *, QString> convert(const QImage &picture);

private:
    int m_width;
    int m_height;
    ffmpeg::ScalerPtr m_scaler;
    ffmpeg::FramePtr m_frame;
};

} // namespace quillora
