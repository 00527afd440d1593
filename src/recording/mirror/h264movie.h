#pragma once

#include "base/result.h"
#include "recording/hostclock.h"
#include "recording/mirror/pictureconverter.h"
#include "transcription/ffmpeghandles.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace quillora {

// One QuickTime movie of one H.264 stream, as the mirror's frames make it: the writer
// (FFmpeg's "mov" muxer) and its one input (libx264), set up before any file is
// touched, so a size the encoder refuses fails before anything is written. The file
// is opened only when the first frame comes. It is written in fragments, one from
// each key frame (at most 4 s apart), each on disk once written: a crash leaves a
// movie that plays up to its last whole fragment, and that carries the host time of
// its first frame, so it can still be laid under its sound. Blocking; one thread at
// a time.
class H264Movie {
public:
    enum class Status {
        prepared, // set up, no file yet
        writing,  // the file is open and takes frames
        failed,   // opening or writing failed; nothing more is written
    };

    // Frame times are in this unit, counted from the movie's first frame.
    static constexpr AVRational timeBase{1, 90000};
    // The movie's tag that holds the host time of its first frame, in decimal.
    static constexpr const char *firstHostTimeTag = "com.quillora.first-host-time";

    static Result<std::unique_ptr<H264Movie>, QString> prepare(int width, int height);
    // An open file is closed as it stands, without its trailer.
    ~H264Movie();
    H264Movie(const H264Movie &) = delete;
    H264Movie &operator=(const H264Movie &) = delete;

    Status status() const { return m_status; }
    // Whether a file was opened at `path`, whatever became of it.
    bool openedFile() const { return m_openedFile; }

    // Opens the file and writes the movie's header, noting the host time of its
    // first frame.
    Result<void, QString> open(const QString &path, HostTime firstHostTime);
    // Encodes one picture shown from `pts` on and writes what the encoder gives back.
    Result<void, QString> write(const QImage &picture, std::int64_t pts);
    // Writes what the encoder still holds and the movie's index, and closes the file.
    Result<void, QString> finish();

private:
    H264Movie(int width, int height);
    Result<void, QString> encode(AVFrame *frame);
    Result<void, QString> writeHeld();
    Result<void, QString> fail(const QString &reason);

    ffmpeg::OutputFormatContextPtr m_writer;
    ffmpeg::CodecContextPtr m_input;
    PictureConverter m_converter;
    ffmpeg::PacketPtr m_packet;
    ffmpeg::PacketPtr m_held; // the last frame's packet, written once the next frame says how long it lasts
    AVStream *m_stream = nullptr;
    Status m_status = Status::prepared;
    bool m_openedFile = false;
    std::optional<std::int64_t> m_lastKeyFramePts;
    std::optional<std::int64_t> m_lastPts;
    std::optional<std::int64_t> m_lastSpacing; // between the last two frames
};

} // namespace quillora
