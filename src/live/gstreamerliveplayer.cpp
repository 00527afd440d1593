#include "live/gstreamerliveplayer.h"

#include "live/livelogging.h"

namespace quillora {

GStreamerLivePlayer::GStreamerLivePlayer(QObject *parent) : LivePlayer(parent)
{
    m_audioOutput.setMuted(true);
    m_audioOutput.setVolume(1.0f);
    m_player.setAudioOutput(&m_audioOutput);
    m_player.setVideoOutput(&m_frames);
    connect(&m_frames, &QVideoSink::videoFrameChanged, this, &GStreamerLivePlayer::takeFrame);
    // The error text can name the source, whose address may hold a token: only the kind is logged.
    connect(&m_player, &QMediaPlayer::errorOccurred, this,
            [](QMediaPlayer::Error error) { qCWarning(lcLive) << "the stream player failed:" << error; });
}

void GStreamerLivePlayer::setSource(const QUrl &url)
{
    m_latestFrame = QVideoFrame();
    m_player.setSource(url);
}

bool GStreamerLivePlayer::hasSource() const
{
    return !m_player.source().isEmpty();
}

void GStreamerLivePlayer::play()
{
    m_player.play();
}

void GStreamerLivePlayer::pause()
{
    m_player.pause();
}

void GStreamerLivePlayer::setMuted(bool muted)
{
    m_audioOutput.setMuted(muted);
}

bool GStreamerLivePlayer::isMuted() const
{
    return m_audioOutput.isMuted();
}

double GStreamerLivePlayer::currentTimeSeconds() const
{
    return double(m_player.position()) / 1000.0;
}

bool GStreamerLivePlayer::hasFrame() const
{
    return m_latestFrame.isValid();
}

QVideoFrame GStreamerLivePlayer::latestFrame() const
{
    return m_latestFrame;
}

void GStreamerLivePlayer::setDisplaySink(QVideoSink *sink)
{
    m_displaySink = sink;
    if (sink && m_latestFrame.isValid())
        sink->setVideoFrame(m_latestFrame);
}

void GStreamerLivePlayer::releaseDisplaySink(QVideoSink *sink)
{
    if (sink && m_displaySink == sink)
        m_displaySink = nullptr;
}

void GStreamerLivePlayer::takeFrame(const QVideoFrame &frame)
{
    // The sink reports an empty frame when the source goes; the newest real one stays.
    if (!frame.isValid() || !hasSource())
        return;
    const bool first = !m_latestFrame.isValid();
    m_latestFrame = frame;
    if (m_displaySink)
        m_displaySink->setVideoFrame(frame);
    if (first)
        Q_EMIT firstFrameArrived();
}

} // namespace quillora
