#pragma once

#include "live/pcmchunker.h"

#include <QObject>
#include <QProcess>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace quillora {

// Turns a live stream's address into 5-second windows of 16 kHz mono audio through one
// ffmpeg child, which reads the stream (reconnecting by itself) and writes raw PCM.
// Lives on the GUI thread. The child's output is read there as it arrives (a few
// microseconds per read), and each window reaches the owner's callback one event-loop
// turn later. Started once; stopping, or destroying the extractor, ends the child
// without waiting for it. A child that ends by itself (the stream went, or ffmpeg gave
// up reconnecting) is reported with `ended`; the owner starts a new extractor.
class AudioStreamExtractor : public QObject {
    Q_OBJECT
public:
    using ChunkCallback = std::function<void(std::vector<float>)>;

    // How long a child may take to end after the terminate request before it is killed.
    static constexpr std::chrono::milliseconds kStopGrace = std::chrono::seconds(5);

    explicit AudioStreamExtractor(ChunkCallback onChunk, QStringList candidates = defaultCandidates(),
                                  std::chrono::milliseconds stopGrace = kStopGrace, QObject *parent = nullptr);
    ~AudioStreamExtractor() override;

    // "/usr/local/bin/ffmpeg", "/opt/homebrew/bin/ffmpeg", then Debian's "/usr/bin/ffmpeg":
    // a build installed by hand wins over the packaged one.
    static QStringList defaultCandidates();
    // The first candidate that exists; none when there is none.
    std::optional<QString> locateFFmpeg() const;
    // The child's arguments: read `address` (unchanged, one argument), drop the video,
    // write 16 kHz mono s16le to standard output, log only warnings.
    static QStringList ffmpegArguments(const QString &address);

    // Launches ffmpeg on `address`. Without ffmpeg, after a failed launch, or on a second
    // call, nothing happens and nothing is reported.
    void start(const QString &address);
    // Asks the child to end and delivers no further window, not even from bytes
    // already read. A child that ignores the request is killed after the grace.
    void stop();

    // The running child's process id; 0 when no child runs.
    qint64 processId() const;
    bool isRunning() const { return processId() != 0; }

Q_SIGNALS:
    // The child ended without being asked to; no window follows. Not after stop().
    void ended();

private:
    void readOutput();
    void deliver(std::vector<float> window);
    void processFinished(int exitCode, QProcess::ExitStatus exitStatus);
    // Sends the terminate request and lets the process object outlive this extractor
    // until the child has ended.
    void releaseProcess();

    ChunkCallback m_onChunk;
    QStringList m_candidates;
    std::chrono::milliseconds m_stopGrace;
    // The running child; none before start, after a failed launch and after stop.
    QPointer<QProcess> m_process;
    PcmChunker m_chunker;
    bool m_started = false;
};

} // namespace quillora
