#pragma once

#include "base/failureretries.h"
#include "live/liveplayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QList>
#include <QPointer>
#include <QVideoSink>

namespace quillora {

// A live stream played through QtMultimedia on the GStreamer backend: one QMediaPlayer,
// its audio output (created muted, at volume 1.0) and a video sink that keeps the
// newest frame and hands it to the registered display sink on the shared display beat
// (displaytick.h), so the window redraws at the beat's rate however many streams play.
// NOTE: GStreamer stops the pipeline when the GUI thread stalls for about 0.4 s while
// it plays, so frame conversion and encoding happen on workers (see framepng.h).
// NOTE: Qt's video sink gives the GUI thread one second to answer as a picture starts,
// and stops the pipeline with a stream error when a busy machine takes longer (a view
// changing as the focus moves), though the stream is sound. So a failure is first met
// by opening the address again in a fresh pipeline, twice, the newest picture staying
// on show, and reported only when those tries fail too.
class GStreamerLivePlayer final : public LivePlayer {
    Q_OBJECT

public:
    explicit GStreamerLivePlayer(QObject *parent = nullptr);

    void setSource(const QUrl &url) override;
    bool hasSource() const override;
    void play() override;
    void pause() override;
    void setMuted(bool muted) override;
    bool isMuted() const override;
    double currentTimeSeconds() const override;
    bool hasFrame() const override;
    quint64 frameCount() const override { return m_frameCount; }
    QVideoFrame latestFrame() const override;
    void setDisplaySink(QVideoSink *sink) override;
    void releaseDisplaySink(QVideoSink *sink) override;

    const QAudioOutput &audioOutput() const { return m_audioOutput; }

private:
    void takeFrame(const QVideoFrame &frame);
    void showWaitingFrame();
    void fail(const QString &cause);
    void openInFreshPipeline();
    // The sink registered last and not released yet, if it still exists.
    QVideoSink *displaySink();

    // The outputs are declared first so the player, which refers to them, goes first.
    QAudioOutput m_audioOutput;
    QVideoSink m_frames;
    QMediaPlayer m_player;
    QVideoFrame m_latestFrame;
    quint64 m_frameCount = 0;
    // A frame has come since the display sink was last handed one.
    bool m_frameWaiting = false;
    // Given back by the user's setSource or play, and by the stream coming back.
    FailureRetries m_retries;
    // A fresh pipeline is opening; its first picture shows the stream is back.
    bool m_reopening = false;
    // Reported, and not tried again until the user sets the source or plays.
    bool m_failed = false;
    // What the pipelines before the current one played of this source.
    qint64 m_playedBeforeMs = 0;
    // The registered sinks, oldest first: a surface shown while another still shows the
    // stream (the focus view made before the grid hides) takes the picture, and gives
    // it back to the one before when it is released.
    QList<QPointer<QVideoSink>> m_displaySinks;
};

} // namespace quillora
