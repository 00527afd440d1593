#pragma once

#include "player/localplayback.h"

#include <QAudioOutput>
#include <QMediaPlayer>

namespace quillora {

// Local playback through QtMultimedia: one QMediaPlayer with its audio output, on
// the GStreamer backend. The page's video surface attaches to `mediaPlayer()`.
// NOTE: GStreamer stops the pipeline when the GUI thread stalls for about 0.4 s
// while it plays, so nothing on the GUI thread may block that long.
class QtLocalPlayback final : public LocalPlayback {
    Q_OBJECT

public:
    explicit QtLocalPlayback(QObject *parent = nullptr);

    QMediaPlayer *mediaPlayer() { return &m_player; }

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

private:
    QMediaPlayer m_player;
    QAudioOutput m_audioOutput;
};

} // namespace quillora
