#include "live/gstreamerliveplayer.h"

#include "live/displaytick.h"
#include "live/livelogging.h"

namespace quillora {
namespace {

QString causeOf(QMediaPlayer::Error error)
{
    switch (error) {
    case QMediaPlayer::ResourceError:
        return QStringLiteral("the address could not be opened");
    case QMediaPlayer::FormatError:
        return QStringLiteral("the address holds no video the player can read");
    case QMediaPlayer::NetworkError:
        return QStringLiteral("the network connection failed");
    case QMediaPlayer::AccessDeniedError:
        return QStringLiteral("the server refused access");
    case QMediaPlayer::NoError:
        break;
    }
    return QStringLiteral("the player stopped");
}

} // namespace

GStreamerLivePlayer::GStreamerLivePlayer(QObject *parent) : LivePlayer(parent)
{
    m_audioOutput.setMuted(true);
    m_audioOutput.setVolume(1.0f);
    m_player.setAudioOutput(&m_audioOutput);
    m_player.setVideoOutput(&m_frames);
    connect(&m_frames, &QVideoSink::videoFrameChanged, this, &GStreamerLivePlayer::takeFrame);
    connect(&DisplayTick::shared(), &DisplayTick::ticked, this, &GStreamerLivePlayer::showWaitingFrame);
    // The error text can name the source, whose address may hold a token: only the kind is logged.
    connect(&m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error) {
        qCWarning(lcLive) << "the stream player failed:" << error;
        if (error != QMediaPlayer::NoError && hasSource())
            fail(causeOf(error));
    });
    // A live stream has no end: one that ends has gone.
    connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia && hasSource())
            Q_EMIT playbackFailed(QStringLiteral("the stream ended"));
    });
}

void GStreamerLivePlayer::setSource(const QUrl &url)
{
    m_latestFrame = QVideoFrame();
    m_frameCount = 0;
    m_frameWaiting = false;
    m_playedBeforeMs = 0;
    m_failed = false;
    m_reopening = false;
    m_retries.giveBack();
    m_player.setSource(url);
}

bool GStreamerLivePlayer::hasSource() const
{
    return !m_player.source().isEmpty();
}

void GStreamerLivePlayer::play()
{
    m_retries.giveBack();
    if (m_failed) {
        m_failed = false;
        openInFreshPipeline();
        return;
    }
    m_player.play();
}

void GStreamerLivePlayer::fail(const QString &cause)
{
    // A failed pipeline goes on to report what follows from its first error.
    if (m_failed)
        return;
    if (m_retries.take(cause)) {
        qCInfo(lcLive) << "opening the stream again in a fresh pipeline";
        openInFreshPipeline();
        return;
    }
    m_failed = true;
    Q_EMIT playbackFailed(m_retries.firstCause());
}

void GStreamerLivePlayer::openInFreshPipeline()
{
    m_playedBeforeMs += m_player.position();
    m_reopening = true;
    const QUrl source = m_player.source();
    // The same address again is no change to QMediaPlayer: it is cleared first.
    m_player.setSource(QUrl());
    m_player.setSource(source);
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
    return double(m_playedBeforeMs + m_player.position()) / 1000.0;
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
    if (!sink)
        return;
    m_displaySinks.removeAll(sink);
    m_displaySinks.append(sink);
    if (m_latestFrame.isValid())
        sink->setVideoFrame(m_latestFrame);
}

void GStreamerLivePlayer::releaseDisplaySink(QVideoSink *sink)
{
    const QVideoSink *before = displaySink();
    m_displaySinks.removeAll(sink);
    // The surface shown before it takes the picture back at once.
    if (QVideoSink *back = displaySink(); back && back != before && m_latestFrame.isValid())
        back->setVideoFrame(m_latestFrame);
}

QVideoSink *GStreamerLivePlayer::displaySink()
{
    m_displaySinks.removeAll(nullptr);
    return m_displaySinks.isEmpty() ? nullptr : m_displaySinks.constLast().data();
}

void GStreamerLivePlayer::takeFrame(const QVideoFrame &frame)
{
    // The sink reports an empty frame when the source goes; the newest real one stays.
    if (!frame.isValid() || !hasSource())
        return;
    const bool first = !m_latestFrame.isValid();
    if (m_reopening) {
        // Back: a later failure gets tries of its own.
        m_reopening = false;
        m_retries.giveBack();
    }
    m_latestFrame = frame;
    ++m_frameCount;
    m_frameWaiting = true;
    DisplayTick::shared().request();
    if (first)
        Q_EMIT firstFrameArrived();
}

void GStreamerLivePlayer::showWaitingFrame()
{
    if (!m_frameWaiting)
        return;
    m_frameWaiting = false;
    if (QVideoSink *shown = displaySink())
        shown->setVideoFrame(m_latestFrame);
}

} // namespace quillora
