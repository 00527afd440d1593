/*
 * Opens local media files through FFmpeg and reads a container's length.
 */
#include "recording/mixer/mediainput.h"

#include <QFile>

#include <cmath>

namespace quillora {

Result<ffmpeg::FormatContextPtr, MediaError> openMediaInput(const QString &path)
{
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext *raw = nullptr;
    // With the prefix, a name such as "a:b.m4a" is taken as a path, not as a protocol.
    const QByteArray url = "file:" + QFile::encodeName(path);
    const int opened = avformat_open_input(&raw, url.constData(), nullptr, &options);
    // FFmpeg leaves the options it did not use in the dictionary, so it is freed on success and
    // failure alike.
    av_dict_free(&options);
    if (opened < 0)
        return Failure{MediaError{MediaError::Kind::Open, path, ffmpeg::errorText(opened)}};
    // A failed open frees the context itself, so the handle takes it only now.
    ffmpeg::FormatContextPtr format(raw);
    if (const int found = avformat_find_stream_info(format.get(), nullptr); found < 0)
        return Failure{MediaError{MediaError::Kind::Open, path, ffmpeg::errorText(found)}};
    return format;
}

double containerSeconds(const AVFormatContext &format)
{
    if (format.duration == AV_NOPTS_VALUE || format.duration <= 0)
        return 0;
    // The duration counts microseconds: 2500000 gives 2.5.
    const double seconds = double(format.duration) / AV_TIME_BASE;
    return std::isfinite(seconds) ? seconds : 0;
}

} // namespace quillora
