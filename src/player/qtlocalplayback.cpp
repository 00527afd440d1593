#include "player/qtlocalplayback.h"

#include <algorithm>
#include <cmath>

namespace quillora {

QtLocalPlayback::QtLocalPlayback(QObject *parent) : LocalPlayback(parent)
{
    m_player.setAudioOutput(&m_audioOutput);
    connect(&m_player, &QMediaPlayer::playbackStateChanged, this, &LocalPlayback::stateChanged);
    connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, &LocalPlayback::stateChanged);
    // While playing, the model's own ticks read the position; a jump while paused
    // (a seek) is worth one reading of its own.
    connect(&m_player, &QMediaPlayer::positionChanged, this, [this] {
        if (m_player.playbackState() != QMediaPlayer::PlayingState)
            Q_EMIT stateChanged();
    });
}

void QtLocalPlayback::setSource(const QUrl &url)
{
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
    return double(m_player.position()) / 1000.0;
}

void QtLocalPlayback::seek(double seconds)
{
    // The model passes finite times from 0 on; anything else never reaches the backend.
    if (!std::isfinite(seconds) || seconds < 0)
        return;
    // Far past any real length, yet inside what a millisecond count can hold.
    constexpr double latestMilliseconds = 9.0e18;
    m_player.setPosition(qint64(std::llround(std::min(seconds * 1000.0, latestMilliseconds))));
}

float QtLocalPlayback::volume() const
{
    return m_audioOutput.volume();
}

void QtLocalPlayback::setVolume(float volume)
{
    m_audioOutput.setVolume(volume);
}

} // namespace quillora
