#include "player/qtlocalplayback.h"

#include "player/playerlogging.h"

#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <cmath>

namespace quillora {

namespace {

// How often, and how long, a pending seek is checked and asked for again.
constexpr int seekCheckIntervalMs = 30;
constexpr int seekChecksAtMost = 100;

} // namespace

QtLocalPlayback::QtLocalPlayback(QObject *parent) : LocalPlayback(parent)
{
    m_seekCheck.setInterval(seekCheckIntervalMs);
    connect(&m_seekCheck, &QTimer::timeout, this, &QtLocalPlayback::checkPendingSeek);
    m_player.setAudioOutput(&m_audioOutput);
    connect(&m_player, &QMediaPlayer::playbackStateChanged, this, &LocalPlayback::stateChanged);
    connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, &LocalPlayback::stateChanged);
    connect(&m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString &reason) {
        qCWarning(lcPlayer).noquote() << "cannot play" << m_player.source().fileName() << "-" << reason;
    });
    // While playing, the model's own ticks read the position; a jump while paused
    // (a seek) is worth one reading of its own.
    connect(&m_player, &QMediaPlayer::positionChanged, this, [this] {
        if (m_player.playbackState() != QMediaPlayer::PlayingState)
            Q_EMIT stateChanged();
    });
}

void QtLocalPlayback::setSource(const QUrl &url)
{
    m_pendingSeekMs.reset();
    m_seekCheck.stop();
    m_player.setSource(url);
}

bool QtLocalPlayback::hasSource() const
{
    return !m_player.source().isEmpty();
}

void QtLocalPlayback::play()
{
    m_player.setPlaybackRate(1.0);
    m_player.play();
}

void QtLocalPlayback::pause()
{
    m_player.pause();
}

float QtLocalPlayback::rate() const
{
    return m_player.playbackState() == QMediaPlayer::PlayingState ? float(m_player.playbackRate()) : 0.0f;
}

void QtLocalPlayback::setRate(float rate)
{
    m_player.setPlaybackRate(rate);
}

double QtLocalPlayback::positionSeconds() const
{
    // A seek that has not landed yet already shows where it goes.
    return double(m_pendingSeekMs.value_or(m_player.position())) / 1000.0;
}

void QtLocalPlayback::seek(double seconds)
{
    // The model passes finite times from 0 on; anything else never reaches the backend.
    if (!std::isfinite(seconds) || seconds < 0)
        return;
    // Far past any real length, yet inside what a millisecond count can hold.
    constexpr double latestMilliseconds = 9.0e18;
    m_pendingSeekMs = qint64(std::llround(std::min(seconds * 1000.0, latestMilliseconds)));
    m_seekChecks = 0;
    m_player.setPosition(*m_pendingSeekMs);
    m_seekCheck.start();
}

void QtLocalPlayback::checkPendingSeek()
{
    if (!m_pendingSeekMs || ++m_seekChecks > seekChecksAtMost) {
        m_pendingSeekMs.reset();
        m_seekCheck.stop();
        return;
    }
    const QMediaPlayer::MediaStatus status = m_player.mediaStatus();
    if (status == QMediaPlayer::NoMedia || status == QMediaPlayer::LoadingMedia)
        return;
    const qint64 target = *m_pendingSeekMs;
    const qint64 position = m_player.position();
    // Playing, the position moves on from the target; paused, it stays on it.
    const bool landed = m_player.playbackState() == QMediaPlayer::PlayingState
        ? position >= target && position < target + 1000
        : std::abs(position - target) <= 1;
    if (landed) {
        m_pendingSeekMs.reset();
        m_seekCheck.stop();
        Q_EMIT stateChanged();
        return;
    }
    m_player.setPosition(target);
}

float QtLocalPlayback::volume() const
{
    return m_audioOutput.volume();
}

void QtLocalPlayback::setVolume(float volume)
{
    m_audioOutput.setVolume(volume);
}

void QtLocalPlayback::setVideoOutput(QObject *videoOutput)
{
    // A paused player sends no new frame: the new output gets the one on show, so
    // entering or leaving full screen never shows black.
    const QVideoFrame shown = m_player.videoSink() ? m_player.videoSink()->videoFrame() : QVideoFrame();
    m_player.setVideoOutput(videoOutput);
    if (shown.isValid() && m_player.playbackState() != QMediaPlayer::PlayingState && m_player.videoSink())
        m_player.videoSink()->setVideoFrame(shown);
}

} // namespace quillora
