#pragma once

#include "base/failureretries.h"
#include "player/localplayback.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QTimer>

#include <optional>

namespace quillora {

// Local playback through QtMultimedia: one QMediaPlayer with its audio output, on
// the GStreamer backend.
// NOTE: GStreamer stops the pipeline when the GUI thread stalls for about 0.4 s
// while it plays, so nothing on the GUI thread may block that long.
class QtLocalPlayback final : public LocalPlayback {
    Q_OBJECT

public:
    explicit QtLocalPlayback(QObject *parent = nullptr);

    void setSource(const QUrl &url) override;
    bool hasSource() const override;
    void play() override;
    void pause() override;
    float rate() const override;
    void setRate(float rate) override;
    double positionSeconds() const override;
    void seek(double seconds) override;
    float volume() const override;
    void setVolume(float volume) override;
    void setVideoOutput(QObject *videoOutput) override;

private:
    // NOTE: the GStreamer backend drops a position change asked for while the item
    // is still loading or the pipeline is between states (just after a pause), so
    // a seek is kept as pending and asked for again until the position shows it.
    void checkPendingSeek();
    // NOTE: once the backend's pipeline has played, resuming it after a pause or making
    // it jump leaves its audio sink, which follows the system clock, correcting an
    // absurd clock skew for good: the picture and the position go on while the sound
    // stays silent. Either is done in a fresh pipeline of the same item instead,
    // paused until it stands at the position, then played on or left paused.
    struct Restart {
        bool plays = false;
        float rate = 1.0f;
    };
    void restartInFreshPipeline(qint64 positionMs, Restart then);
    void endRestart();
    // Asks for `positionMs` and checks until the player stands there.
    void beginPendingSeek(qint64 positionMs);
    // After an error QMediaPlayer stays in its playing state, and the failed
    // pipeline goes on to report what follows from it ("Internal data stream error"
    // after the missing decoder): the first report is the cause, and the item counts
    // as stopped until it is played in a fresh pipeline or replaced.
    // NOTE: Qt's video sink gives the GUI thread one second to answer as a picture
    // starts, and stops the pipeline with that same stream error when a busy machine
    // takes longer, though the file is sound. So a failure is first met by trying
    // the item again in a fresh pipeline where it stood, and reported only when
    // those tries fail too.
    void fail(const QString &reason);

    QMediaPlayer m_player;
    QAudioOutput m_audioOutput;
    bool m_pipelineHasPlayed = false;
    bool m_failed = false;
    FailureRetries m_retries;
    // Under way: what the item does once the fresh pipeline stands at the position.
    std::optional<Restart> m_restart;
    std::optional<qint64> m_pendingSeekMs;
    int m_seekChecks = 0;
    QTimer m_seekCheck;
};

} // namespace quillora
