#include "live/livetab.h"

#include "live/livelogging.h"
#include "live/streamaddress.h"
#include "store/appdatabase.h"
#include "transcription/whispermodel.h"

#include <cmath>

namespace quillora {
namespace {

// An HLS stream with sound and picture, else any stream with both, else the best one.
const QString kPlaybackFormat =
    QStringLiteral("best[protocol^=m3u8][acodec!=none][vcodec!=none]/best[acodec!=none][vcodec!=none]/best");
const QString kAudioFormat = QStringLiteral("bestaudio[protocol^=m3u8]");

const QString kCouldNotResolve = QStringLiteral(
    "Could not resolve stream. The site may be unsupported, geo-blocked, or require login — try signing in via "
    "Firefox/Chrome first.");
const QString kYtDlpMissing = QStringLiteral("yt-dlp not installed — run: sudo apt install yt-dlp");
const QString kInvalidUrl = QStringLiteral("Invalid stream URL");

constexpr auto kAlertScanInterval = std::chrono::milliseconds(2000);

} // namespace

LiveTab::LiveTab(LiveSession session, LiveTabCollaborators collaborators, QObject *parent)
    : QObject(parent),
      m_resolver(std::move(collaborators.resolver)),
      m_recognizer(std::move(collaborators.recognizer)),
      m_queue(std::move(collaborators.queue)),
      m_makeExtractor(std::move(collaborators.makeExtractor)),
      m_store(*collaborators.store),
      m_clock(std::move(collaborators.clock)),
      m_session(std::move(session)),
      m_player(collaborators.makePlayer())
{
    m_alertPatterns = m_session.alertKeywords;
    m_sessionStartedAt = now();
    m_player->setMuted(true);
    m_alertScan.setInterval(kAlertScanInterval);
    connect(&m_alertScan, &QTimer::timeout, this, &LiveTab::scanForAlerts);
    connect(&m_alertScan, &QTimer::timeout, this, &LiveTab::updateTranscriptProgress);
}

LiveTab::~LiveTab()
{
    // Its windows still waiting would only keep the recogniser from the other streams.
    m_queue->forgetStream(m_session.id);
}

void LiveTab::setCoverageId(std::optional<QString> coverageId)
{
    m_session.coverageId = std::move(coverageId);
    Q_EMIT sessionChanged();
}

void LiveTab::setMuted(bool muted)
{
    m_player->setMuted(muted);
    if (m_isMuted == muted)
        return;
    m_isMuted = muted;
    Q_EMIT isMutedChanged();
}

bool LiveTab::needsResolution() const
{
    return quillora::needsResolution(m_session.sourceURL);
}

void LiveTab::setOnAlertFired(std::function<void(const LiveAlert &)> onAlertFired)
{
    m_onAlertFired = std::move(onAlertFired);
}

QCoro::Task<> LiveTab::start()
{
    if (m_stopped)
        co_return;
    QPointer<LiveTab> self(this);
    QString playbackAddress = m_session.sourceURL;
    if (needsResolution()) {
        setLoadState(LiveTabLoadState());
        QCoro::Task<std::optional<QString>> resolving = m_resolver->resolveStreamURL(m_session.sourceURL, kPlaybackFormat);
        const std::optional<QString> answer = co_await resolving;
        if (!self || m_stopped)
            co_return;
        const std::optional<QString> resolved = acceptedResolvedAddress(answer);
        if (!resolved) {
            qCWarning(lcLive) << "the stream's address could not be resolved";
            setLoadState(LiveTabLoadState::failed(m_resolver->isToolInstalled() ? kCouldNotResolve : kYtDlpMissing));
            co_return;
        }
        playbackAddress = *resolved;
    }
    const std::optional<QUrl> url = streamUrlFrom(playbackAddress);
    if (!url) {
        setLoadState(LiveTabLoadState::failed(kInvalidUrl));
        co_return;
    }
    startPlayback(*url);
    // The model loads (and downloads the first time) while the audio is prepared; the
    // load goes on by itself.
    QCoro::Task<> loading = m_recognizer->ensureModelLoaded(WhisperModel::loadSaved().rawValue());
    QCoro::Task<> audio = startAudioExtraction(playbackAddress);
    co_await audio;
}

void LiveTab::startPlayback(const QUrl &url)
{
    m_sessionStartedAt = now();
    m_player->setSource(url);
    m_player->play();
    setLoadState(LiveTabLoadState::playing());
    setIsTranscribing(true);
    m_alertScan.start();
}

QCoro::Task<> LiveTab::startAudioExtraction(QString playbackAddress)
{
    QPointer<LiveTab> self(this);
    QString audioAddress = m_session.sourceURL;
    if (needsResolution()) {
        QCoro::Task<std::optional<QString>> resolving = m_resolver->resolveStreamURL(m_session.sourceURL, kAudioFormat);
        const std::optional<QString> answer = co_await resolving;
        if (!self || m_stopped)
            co_return;
        audioAddress = acceptedResolvedAddress(answer).value_or(playbackAddress);
    }
    std::unique_ptr<AudioStreamExtractor> extractor = m_makeExtractor([self](std::vector<float> window) {
        if (self)
            self->handleAudioChunk(std::move(window));
    });
    // Without ffmpeg the stream plays on with no transcript, and nothing is shown.
    if (!extractor->locateFFmpeg())
        co_return;
    extractor->start(audioAddress);
    m_audioExtractor = std::move(extractor);
}

void LiveTab::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    m_player->pause();
    m_player->setSource(QUrl());
    m_alertScan.stop();
    setIsTranscribing(false);
    m_queue->forgetStream(m_session.id);
    if (m_audioExtractor) {
        m_audioExtractor->stop();
        m_audioExtractor.reset();
    }
    m_session.state = LiveSessionState::Ended;
    m_session.endedAt = nowSeconds();
    Q_EMIT sessionChanged();
    if (auto saved = m_store.saveLiveSession(m_session); !saved)
        qCWarning(lcLive) << "the ended stream could not be stored:" << saved.error().message;
}

std::int64_t LiveTab::nowSeconds() const
{
    const double seconds = now();
    return std::isfinite(seconds) ? std::int64_t(std::trunc(seconds)) : 0;
}

void LiveTab::setIsTranscribing(bool value)
{
    if (m_isTranscribing == value)
        return;
    m_isTranscribing = value;
    Q_EMIT isTranscribingChanged();
}

void LiveTab::setLoadState(LiveTabLoadState state)
{
    if (m_loadState == state)
        return;
    m_loadState = std::move(state);
    Q_EMIT loadStateChanged();
}

} // namespace quillora
