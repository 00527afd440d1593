#pragma once

#include "transcription/ffmpeghandles.h"

#include <QString>

namespace quillora::test {

// Reading back the media files the recording area writes, with FFmpeg itself.

// The file opened and its streams probed; fails the test when it can't be opened.
ffmpeg::FormatContextPtr openInput(const QString &path);
// The index of the first stream of a kind; -1 when there is none.
int firstStreamOf(const AVFormatContext &format, AVMediaType type);
ffmpeg::CodecContextPtr openDecoder(const AVStream &stream);

// Every frame the stream's decoder gives, in order, until `take` answers false.
template <typename Take>
void decodeFrames(AVFormatContext &format, int streamIndex, AVCodecContext &decoder, Take take)
{
    ffmpeg::PacketPtr packet(av_packet_alloc());
    ffmpeg::FramePtr frame(av_frame_alloc());
    bool more = true;
    const auto drain = [&] {
        while (more && avcodec_receive_frame(&decoder, frame.get()) >= 0) {
            more = take(*frame);
            av_frame_unref(frame.get());
        }
    };
    while (more && av_read_frame(&format, packet.get()) >= 0) {
        if (packet->stream_index == streamIndex)
            avcodec_send_packet(&decoder, packet.get());
        av_packet_unref(packet.get());
        drain();
    }
    avcodec_send_packet(&decoder, nullptr);
    drain();
}

} // namespace quillora::test
