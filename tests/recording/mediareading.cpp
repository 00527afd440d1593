/*
 * Opens a media file with FFmpeg, finds a stream of the wanted kind and prepares its decoder, in
 * that order, for the tests that read recordings back. The results are owning handles, null when a
 * step fails.
 */
#include "mediareading.h"

#include <QFile>

#include <gtest/gtest.h>

namespace quillora::test {

using namespace ffmpeg;

FormatContextPtr openInput(const QString &path)
{
    AVFormatContext *raw = nullptr;
    // The explicit protocol keeps FFmpeg from reading a colon in the path as the end of a protocol
    // name.
    const QByteArray url = "file:" + QFile::encodeName(path);
    if (avformat_open_input(&raw, url.constData(), nullptr, nullptr) < 0) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return nullptr;
    }
    // Owned only from here on: a failed open has already freed the context.
    FormatContextPtr format(raw);
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return nullptr;
    return format;
}

int firstStreamOf(const AVFormatContext &format, AVMediaType type)
{
    for (unsigned i = 0; i < format.nb_streams; ++i) {
        if (format.streams[i]->codecpar->codec_type == type)
            return int(i);
    }
    return -1;
}

CodecContextPtr openDecoder(const AVStream &stream)
{
    const AVCodec *codec = avcodec_find_decoder(stream.codecpar->codec_id);
    CodecContextPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream.codecpar) < 0
        || avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return nullptr;
    // Tells the decoder the unit of the packets' timestamps.
    decoder->pkt_timebase = stream.time_base;
    return decoder;
}

} // namespace quillora::test
