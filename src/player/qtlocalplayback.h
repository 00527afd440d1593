#pragma once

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

    QMediaPlayer m_player;
    QAudioOutput m_audioOutput;
    std::optional<qint64> m_pendingSeekMs;
    int m_seekChecks = 0;
    QTimer m_seekCheck;
};

} // namespace quillora
