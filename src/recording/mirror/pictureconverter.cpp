#include "recording/mirror/pictureconverter.h"

namespace quillora {
namespace {

// The 32-bit formats whose bytes lie in memory as B, G, R, A on this little-endian
// machine; any other picture is converted to one of them first.
bool isBgra(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

} // namespace

PictureConverter::PictureConverter(int width, int height) : m_width(width), m_height(height) {}

Result<AVFrame *, QString> PictureConverter::convert(const QImage &picture)
{
    const QImage bgra = isBgra(picture.format()) ? picture : picture.convertToFormat(QImage::Format_RGB32);
    m_scaler.reset(sws_getCachedContext(m_scaler.release(), bgra.width(), bgra.height(), AV_PIX_FMT_BGRA, m_width,
                                        m_height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!m_scaler)
        return Failure{QStringLiteral("the picture of %1 × %2 pixels can't be converted").arg(bgra.width()).arg(bgra.height())};

    if (!m_frame) {
        m_frame.reset(av_frame_alloc());
        if (!m_frame)
            return Failure{ffmpeg::errorText(AVERROR(ENOMEM))};
        m_frame->format = AV_PIX_FMT_YUV420P;
        m_frame->width = m_width;
        m_frame->height = m_height;
        if (const int allocated = av_frame_get_buffer(m_frame.get(), 0); allocated < 0) {
            m_frame.reset();
            return Failure{ffmpeg::errorText(allocated)};
        }
    }
    // The encoder may still hold the last frame's pictures.
    if (const int writable = av_frame_make_writable(m_frame.get()); writable < 0)
        return Failure{ffmpeg::errorText(writable)};

    const uint8_t *source[] = {bgra.constBits()};
    const int sourceStride[] = {int(bgra.bytesPerLine())};
    if (const int scaled = sws_scale(m_scaler.get(), source, sourceStride, 0, bgra.height(), m_frame->data,
                                     m_frame->linesize);
        scaled < 0)
        return Failure{ffmpeg::errorText(scaled)};
    return m_frame.get();
}

} // namespace quillora
