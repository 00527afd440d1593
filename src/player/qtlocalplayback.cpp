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
    connect(&m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        if (state == QMediaPlayer::PlayingState)
            m_pipelineHasPlayed = true;
        Q_EMIT stateChanged();
    });
    connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, &LocalPlayback::stateChanged);
    connect(&m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString &reason) {
        qCWarning(lcPlayer).noquote() << "cannot play" << m_player.source().fileName() << "-" << reason;
        fail(reason);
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
    m_restart.reset();
    m_seekCheck.stop();
    // QMediaPlayer only stops for the address it has already; its pipeline stays.
    if (url != m_player.source())
        m_pipelineHasPlayed = false;
    m_failed = false;
    m_retries.giveBack();
    m_player.setSource(url);
}

bool QtLocalPlayback::hasSource() const
{
    return !m_player.source().isEmpty();
}

void QtLocalPlayback::play()
{
    m_retries.giveBack();
    // A pipeline that failed plays no more; a fresh one tries the item again.
    if (m_failed) {
        restartInFreshPipeline(m_player.position(), Restart{true, 1.0f});
        return;
    }
    if (m_restart) {
        // The fresh pipeline starts once it stands where it should.
        *m_restart = Restart{true, 1.0f};
        return;
    }
    if (m_pipelineHasPlayed && m_player.playbackState() != QMediaPlayer::PlayingState) {
        const bool ended = m_player.mediaStatus() == QMediaPlayer::EndOfMedia;
        restartInFreshPipeline(ended ? 0 : m_player.position(), Restart{true, 1.0f});
        return;
    }
    m_player.setPlaybackRate(1.0);
    m_player.play();
}

void QtLocalPlayback::pause()
{
    if (m_restart)
        m_restart->plays = false;
    m_player.pause();
}

float QtLocalPlayback::rate() const
{
    if (m_failed)
        return 0.0f;
    // While the item is restarted it plays on, or stays paused, as far as the model can tell.
    if (m_restart)
        return m_restart->plays ? m_restart->rate : 0.0f;
    return m_player.playbackState() == QMediaPlayer::PlayingState ? float(m_player.playbackRate()) : 0.0f;
}

void QtLocalPlayback::setRate(float rate)
{
    if (m_restart) {
        m_restart->rate = rate;
        return;
    }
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
    const qint64 target = qint64(std::llround(std::min(seconds * 1000.0, latestMilliseconds)));
    m_retries.giveBack();
    if (m_pipelineHasPlayed && !m_restart && target != m_player.position()) {
        const bool playing = !m_failed && m_player.playbackState() == QMediaPlayer::PlayingState;
        restartInFreshPipeline(target, Restart{playing, float(m_player.playbackRate())});
        return;
    }
    beginPendingSeek(target);
}

void QtLocalPlayback::beginPendingSeek(qint64 positionMs)
{
    m_pendingSeekMs = positionMs;
    m_seekChecks = 0;
    m_player.setPosition(positionMs);
    m_seekCheck.start();
}

void QtLocalPlayback::restartInFreshPipeline(qint64 positionMs, Restart then)
{
    m_restart = then;
    const QUrl source = m_player.source();
    // The same address again is no change to QMediaPlayer: it is cleared first.
    m_player.setSource(QUrl());
    m_pipelineHasPlayed = false;
    m_failed = false;
    m_player.setSource(source);
    // Paused until it stands there: a pipeline that never played takes the position
    // safely, and shows the picture of it.
    m_player.pause();
    beginPendingSeek(positionMs);
}

void QtLocalPlayback::endRestart()
{
    if (!m_restart)
        return;
    const Restart restart = *m_restart;
    m_restart.reset();
    if (restart.plays) {
        m_player.setPlaybackRate(restart.rate);
        m_player.play();
    }
}

void QtLocalPlayback::fail(const QString &reason)
{
    if (m_failed)
        return;
    if (m_retries.take(reason)) {
        qCInfo(lcPlayer).noquote() << "trying" << m_player.source().fileName() << "again in a fresh pipeline";
        const bool plays = m_restart ? m_restart->plays : m_player.playbackState() == QMediaPlayer::PlayingState;
        const float rate = m_restart ? m_restart->rate : float(m_player.playbackRate());
        restartInFreshPipeline(m_pendingSeekMs.value_or(m_player.position()), Restart{plays, rate});
        return;
    }
    m_failed = true;
    // Neither a seek nor a restart lands in a pipeline that has stopped for good.
    m_pendingSeekMs.reset();
    m_restart.reset();
    m_seekCheck.stop();
    Q_EMIT playbackFailed(m_retries.firstCause());
    Q_EMIT stateChanged();
}

void QtLocalPlayback::checkPendingSeek()
{
    // Loading takes as long as it takes; the checks count from when it has loaded.
    const QMediaPlayer::MediaStatus status = m_player.mediaStatus();
    if (m_pendingSeekMs && (status == QMediaPlayer::NoMedia || status == QMediaPlayer::LoadingMedia))
        return;
    if (!m_pendingSeekMs || ++m_seekChecks > seekChecksAtMost) {
        m_pendingSeekMs.reset();
        m_seekCheck.stop();
        endRestart();
        Q_EMIT stateChanged();
        return;
    }
    const qint64 target = *m_pendingSeekMs;
    const qint64 position = m_player.position();
    // Playing, the position moves on from the target; paused, it stays on it.
    const bool landed = m_player.playbackState() == QMediaPlayer::PlayingState
        ? position >= target && position < target + 1000
        : std::abs(position - target) <= 1;
    if (landed) {
        m_pendingSeekMs.reset();
        m_seekCheck.stop();
        endRestart();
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
