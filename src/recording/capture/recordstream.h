#pragma once

#include "recording/capture/captureerror.h"
#include "recording/capture/capturefilewriter.h"
#include "recording/capture/levelmeter.h"
#include "recording/capture/pulseclient.h"
#include "recording/hostclock.h"
#include "recording/mixer/audiomixertrack.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace quillora {

// What the recorder's meter reads of a capture, all under its write lock.
struct CaptureWriteStatus {
    std::int64_t framesWritten = 0;
    std::optional<CaptureFileError> writeError; // the first write that failed
    std::optional<HostTime> firstBufferHostTime; // once the first buffer arrived
    // The sound server ended the stream while it recorded (the server went away, or
    // the source did): the server's reason. Nothing more arrives after it.
    std::optional<QString> streamLost;
};

// A step of a stream's start that failed: the stage the capture names it by and the
// server's error code.
struct StreamFailure {
    QString stage;
    int code = 0;
};

// One source of the sound server recorded into one capture file: the connection and
// its mainloop thread, the record stream, the file, and what the recorder reads of
// them. Both captures are one of these with their own way of choosing the source.
// `start…` and `stop` run on the GUI thread; the buffers are written on the mainloop
// thread. The write lock guards the file, the frame count, the first error and the
// first host time; the meter has its own lock, taken after the write lock is released.
class RecordStream {
public:
    // The stages a failure of the stream's three steps is named by.
    struct Stages {
        QString create;  // making the record stream
        QString connect; // connecting it to the source
        QString start;   // the stream failing before it runs
    };

    // How long a capture waits for each answer of the sound server.
    static constexpr std::chrono::milliseconds serverDeadline{3000};

    RecordStream(const char *threadName, std::chrono::milliseconds deadline, CaptureFileWriterFactory writerFactory);
    ~RecordStream();
    RecordStream(const RecordStream &) = delete;
    RecordStream &operator=(const RecordStream &) = delete;

    PulseClient &client() { return m_client; }

    Result<void, CaptureFileError> openFile(const QString &path, CaptureFormat format);
    // Records `sourceName` in the open file's format, in buffers of `fragmentFrames`.
    Result<void, StreamFailure> record(const QByteArray &sourceName, const pa_channel_map &channelMap,
                                       std::uint32_t fragmentFrames, const Stages &stages);

    // Stops the stream and the mainloop thread first, so no write runs while the
    // file is completed and closed. The track is the file and the host time of its
    // first buffer; none when no buffer arrived or no file was opened. Also what a
    // failed start runs to release what it made.
    std::optional<AudioMixer::Track> stop();

    CaptureWriteStatus writeStatus() const;
    LevelMeter &meter() { return m_meter; }

    // The body run for every buffer: notes the first buffer's host time, writes the
    // buffer and counts its frames (a failed write is not counted, and only the first
    // failure is kept), then folds it into the meter.
    void writeBuffer(std::span<const float> interleaved, HostTime bufferStartHostTime);

private:
    static void onReadable(pa_stream *stream, size_t bytes, void *userdata);
    static void onStreamState(pa_stream *stream, void *userdata);
    void readFragment(pa_stream *stream, const void *data, size_t bytes);

    PulseClient m_client;
    CaptureFileWriterFactory m_writerFactory;
    pa_stream *m_stream = nullptr;
    CaptureFormat m_format;
    QString m_path;
    std::vector<float> m_silence; // stands in for a hole in the stream
    LevelMeter m_meter;
    bool m_stopped = false;
    bool m_wasReady = false; // on the mainloop thread

    mutable std::mutex m_writeLock;
    std::unique_ptr<CaptureFileWriter> m_writer;
    std::int64_t m_framesWritten = 0;
    std::optional<CaptureFileError> m_writeError;
    std::optional<HostTime> m_firstBufferHostTime;
    std::optional<QString> m_streamLost;
};

} // namespace quillora
