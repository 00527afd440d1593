/*
 * Runs one live stream from its address to its sound, and tries to get it back when it is lost.
 * start() resolves the address, plays it and begins reading the sound; reports from the player and
 * the extractor, together with a periodic frame check, then move the load state. A player failure
 * after the first picture leads through loseStream() to a delayed reconnect(), one before it ends
 * in fail(). Every loss, failure or stop raises m_connection, so work that remembers an older
 * number gives up when it resumes.
 */
#include "live/livetab.h"

#include "live/livelogging.h"
#include "live/streamaddress.h"
#include "store/appdatabase.h"
#include "transcription/whispermodel.h"

#include <algorithm>
#include <cmath>

namespace quillora {
namespace {

// An HLS stream with sound and picture, else any stream with both, else the best one.
const QString kPlaybackFormat =
    QStringLiteral("best[protocol^=m3u8][acodec!=none][vcodec!=none]/best[acodec!=none][vcodec!=none]/best");
// bestaudio asks yt-dlp for a format with sound alone. The selector has no fallback of its own:
// resolveAudioAddress() takes the picture's address when nothing usable comes back.
const QString kAudioFormat = QStringLiteral("bestaudio[protocol^=m3u8]");

const QString kCouldNotResolve = QStringLiteral(
    "No stream was found at this address. If it plays in a web browser, the site may ask you to sign in there "
    "(Firefox or Chrome) first.");
const QString kYtDlpMissing = QStringLiteral("yt-dlp not installed — run: sudo apt install yt-dlp");
const QString kInvalidUrl = QStringLiteral("Invalid stream URL");
const QString kNotAWebAddress =
    QStringLiteral("This address holds no stream: only http and https addresses can be watched.");

constexpr auto kAlertScanInterval = std::chrono::milliseconds(2000);

QString couldNotPlay(const QString &cause)
{
    return QStringLiteral("Could not play this stream: %1.").arg(cause);
}

// An address with a scheme of its own other than the web's: a file, a mail address.
bool namesAnotherScheme(const QString &address)
{
    const std::optional<QUrl> url = streamUrlFrom(address);
    return url && url->scheme() != u"http" && url->scheme() != u"https";
}

} // namespace

LiveTab::LiveTab(LiveSession session, LiveTabCollaborators collaborators, QObject *parent)
    : QObject(parent),
      m_resolver(std::move(collaborators.resolver)),
      m_recognizer(std::move(collaborators.recognizer)),
      m_queue(std::move(collaborators.queue)),
      m_makeExtractor(std::move(collaborators.makeExtractor)),
      m_store(*collaborators.store),
      m_clock(std::move(collaborators.clock)),
      m_schedule(std::move(collaborators.schedule)),
      m_session(std::move(session)),
      m_player(collaborators.makePlayer())
{
    m_alertPatterns = m_session.alertKeywords;
    m_sessionStartedAt = now();
    m_player->setMuted(true);
    m_alertScan.setInterval(kAlertScanInterval);
    connect(&m_alertScan, &QTimer::timeout, this, &LiveTab::scanForAlerts);
    m_pictureWatch.setInterval(kStalledPictureTime);
    connect(&m_pictureWatch, &QTimer::timeout, this, &LiveTab::checkPictureMoving);
    connect(m_player.get(), &LivePlayer::firstFrameArrived, this, &LiveTab::handlePictureArrived);
    // Later: the player is still inside its own report when it is let go.
    connect(m_player.get(), &LivePlayer::playbackFailed, this, &LiveTab::handlePlaybackFailed, Qt::QueuedConnection);
    connect(&m_recognizer->modelStatus(), &SpeechModelStatus::changed, this, &LiveTab::speechModelChanged);
    // Sharing the scan's timer means it refreshes the lag only while alerts are scanned, and after
    // the scan of the same tick, as Qt calls slots in the order they were connected.
    connect(&m_alertScan, &QTimer::timeout, this, &LiveTab::updateTranscriptProgress);
}

LiveTab::~LiveTab()
{
    // Its windows still waiting would only keep the recogniser from the other streams.
    m_queue->forgetStream(m_session.id);
}

// Doubles from 2 seconds: attempt 0 gives 2, attempt 3 gives 16, and attempt 4 would give 32 but
// is cut to 30. Capping the doublings at 5 keeps the shift in range, since the attempt count goes
// on growing while a stream stays away.
std::chrono::seconds LiveTab::reconnectDelay(int attempt)
{
    const int doublings = std::clamp(attempt, 0, 5);
    return std::min(std::chrono::seconds(2 << doublings), kLongestReconnectDelay);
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
    // Nothing to ask yt-dlp about: a file or any other scheme is no stream.
    if (namesAnotherScheme(m_session.sourceURL)) {
        fail(kNotAWebAddress);
        co_return;
    }
    // The tab can be deleted while the coroutine waits. The guarded pointer is null then, and it
    // has to be tested before m_stopped, because reading a member of a deleted tab is undefined.
    QPointer<LiveTab> self(this);
    QString failure;
    QCoro::Task<std::optional<QString>> resolving = resolvePlaybackAddress(&failure);
    const std::optional<QString> playbackAddress = co_await resolving;
    if (!self || m_stopped)
        co_return;
    if (!playbackAddress) {
        fail(failure);
        co_return;
    }
    startPlayback(m_playbackUrl);
    // The model loads (and downloads the first time) while the audio is prepared; the
    // load goes on by itself.
    QCoro::Task<> loading = m_recognizer->ensureModelLoaded(WhisperModel::loadSaved().rawValue());
    QCoro::Task<> audio = startAudioExtraction(*playbackAddress);
    co_await audio;
}

// `failure` lives in the frame of the caller, which waits for this task; it stays empty if the tab
// was deleted meanwhile. On success m_playbackUrl is set besides the address being returned,
// because start() and reconnect() play from the member.
QCoro::Task<std::optional<QString>> LiveTab::resolvePlaybackAddress(QString *failure)
{
    QPointer<LiveTab> self(this);
    QString playbackAddress = m_session.sourceURL;
    if (needsResolution()) {
        QCoro::Task<std::optional<QString>> resolving = m_resolver->resolveStreamURL(m_session.sourceURL, kPlaybackFormat);
        const std::optional<QString> answer = co_await resolving;
        if (!self)
            co_return std::nullopt;
        const std::optional<QString> resolved = acceptedResolvedAddress(answer);
        if (!resolved) {
            qCWarning(lcLive) << "the stream's address could not be resolved";
            *failure = m_resolver->isToolInstalled() ? kCouldNotResolve : kYtDlpMissing;
            co_return std::nullopt;
        }
        playbackAddress = *resolved;
    }
    const std::optional<QUrl> url = streamUrlFrom(playbackAddress);
    if (!url) {
        *failure = kInvalidUrl;
        co_return std::nullopt;
    }
    m_playbackUrl = *url;
    co_return playbackAddress;
}

// Touches no member after the wait, so the callers check for themselves whether the tab is still
// there. If yt-dlp gives no usable audio-only address, the sound is read from the picture's.
QCoro::Task<QString> LiveTab::resolveAudioAddress(QString playbackAddress)
{
    if (!needsResolution())
        co_return QString(m_session.sourceURL); // NOTE: a copy: co_return would move from the member
    QCoro::Task<std::optional<QString>> resolving = m_resolver->resolveStreamURL(m_session.sourceURL, kAudioFormat);
    const std::optional<QString> answer = co_await resolving;
    co_return acceptedResolvedAddress(answer).value_or(playbackAddress);
}

void LiveTab::startPlayback(const QUrl &url)
{
    // Moves stream time 0 from creation to here. reconnect() does not come through this method, so
    // streamNow() keeps counting across a loss: an outage of 40 seconds moves it on by 40 instead
    // of starting it again.
    m_sessionStartedAt = now();
    // Playing once the first picture has come.
    m_player->setSource(url);
    m_player->play();
    setIsTranscribing(true);
    m_alertScan.start();
}

QCoro::Task<> LiveTab::startAudioExtraction(QString playbackAddress)
{
    QPointer<LiveTab> self(this);
    // Remembered before the wait: if the stream is lost while yt-dlp looks up the sound,
    // loseStream() raises m_connection and the answer is dropped below, instead of starting an
    // extractor beside the one of the next try.
    const int connection = m_connection;
    QCoro::Task<QString> resolving = resolveAudioAddress(playbackAddress);
    QString audioAddress = co_await resolving;
    if (!self || !isCurrent(connection))
        co_return;
    m_audioAddress = std::move(audioAddress);
    // A stream that failed meanwhile has no sound to read; one that was lost gets its
    // sound with the next try.
    if (m_loadState.kind == LiveTabLoadState::Kind::Failed)
        co_return;
    startExtractor();
}

void LiveTab::startExtractor()
{
    QPointer<LiveTab> self(this);
    std::unique_ptr<AudioStreamExtractor> extractor = m_makeExtractor([self](std::vector<float> window) {
        if (self)
            self->handleAudioChunk(std::move(window));
    });
    // Without ffmpeg the stream plays on with no transcript, and nothing is shown.
    if (!extractor->locateFFmpeg())
        return;
    // This pointer only tells which extractor a report came from. A queued report can arrive after
    // a newer extractor has taken its place, and handleAudioEnded() compares the addresses without
    // reading through this one.
    AudioStreamExtractor *started = extractor.get();
    // Later: the extractor is still inside its own report when it is let go.
    connect(started, &AudioStreamExtractor::ended, this, [this, started] { handleAudioEnded(started); },
            Qt::QueuedConnection);
    started->start(m_audioAddress);
    m_audioExtractor = std::move(extractor);
}

void LiveTab::dropExtractor()
{
    if (!m_audioExtractor)
        return;
    m_audioExtractor->stop();
    m_audioExtractor->disconnect(this);
    m_audioExtractor.reset();
}

void LiveTab::fail(const QString &message)
{
    ++m_connection;
    m_pictureWatch.stop();
    m_player->pause();
    m_player->setSource(QUrl());
    dropExtractor();
    m_alertScan.stop();
    setIsTranscribing(false);
    setLoadState(LiveTabLoadState::failed(message));
}

void LiveTab::handlePictureArrived()
{
    using Kind = LiveTabLoadState::Kind;
    // Only a first connection or a try under way may turn into playing; a late frame from a source
    // already let go, with the stream lost or failed, is ignored.
    if (m_stopped || (m_loadState.kind != Kind::Resolving && m_loadState.kind != Kind::Reconnecting))
        return;
    // Only a picture resets the count, so tries that connect but show nothing keep moving towards
    // the longest wait.
    m_reconnectAttempts = 0;
    m_framesAtLastWatch = m_player->frameCount();
    m_pictureWatch.start();
    setLoadState(LiveTabLoadState::playing());
    // The sound ended while the picture was still on its way; it starts again with it.
    if (!m_audioExtractor && !m_audioAddress.isEmpty())
        startExtractor();
}

void LiveTab::handlePlaybackFailed(const QString &cause)
{
    using Kind = LiveTabLoadState::Kind;
    if (m_stopped)
        return;
    qCWarning(lcLive).noquote() << "the stream stopped playing:" << cause;
    // A report queued before the source was let go can arrive while the stream is lost; it matches
    // neither branch, so no second try is scheduled.
    if (m_loadState.kind == Kind::Playing || m_loadState.kind == Kind::Reconnecting)
        loseStream();
    else if (m_loadState.kind == Kind::Resolving)
        fail(couldNotPlay(cause));
}

void LiveTab::handleAudioEnded(AudioStreamExtractor *extractor)
{
    using Kind = LiveTabLoadState::Kind;
    if (m_stopped || extractor != m_audioExtractor.get())
        return;
    qCInfo(lcLive) << "the stream's sound ended";
    dropExtractor();
    // Before the first picture the player tells whether the address plays at all.
    if (m_loadState.kind == Kind::Playing || m_loadState.kind == Kind::Reconnecting)
        loseStream();
}

void LiveTab::checkPictureMoving()
{
    if (m_stopped || m_loadState.kind != LiveTabLoadState::Kind::Playing)
        return;
    // Noticing a stall takes between one and two intervals: if the last frame comes 1 second after
    // a check, the check at 10 seconds still sees a new count, and the one at 20 loses the stream,
    // 19 seconds after that frame.
    const quint64 frames = m_player->frameCount();
    if (frames != m_framesAtLastWatch) {
        m_framesAtLastWatch = frames;
        return;
    }
    qCWarning(lcLive) << "the stream's picture stopped for" << kStalledPictureTime.count() << "s";
    loseStream();
}

void LiveTab::loseStream()
{
    // The new number goes into the scheduled try, so a stop() during the wait leaves that try with
    // nothing to do. m_isTranscribing and the alert scan stay on, as the session continues while
    // the stream is away.
    const int connection = ++m_connection;
    m_pictureWatch.stop();
    m_player->pause();
    m_player->setSource(QUrl());
    dropExtractor();
    const std::chrono::seconds delay = reconnectDelay(m_reconnectAttempts++);
    qCInfo(lcLive) << "the stream was lost; the next try is in" << delay.count() << "s";
    setLoadState(LiveTabLoadState::lost(int(delay.count())));
    m_schedule(delay, this, [this, connection] { QCoro::Task<> trying = reconnect(connection); });
}

QCoro::Task<> LiveTab::reconnect(int connection)
{
    if (!isCurrent(connection))
        co_return;
    QPointer<LiveTab> self(this);
    setLoadState(LiveTabLoadState::reconnecting());
    // A page is asked again: the address it gave may have expired.
    if (needsResolution()) {
        // The reason is not shown here: a page that gives no address during a try counts as
        // another loss and waits again, not as a failure.
        QString failure;
        QCoro::Task<std::optional<QString>> resolving = resolvePlaybackAddress(&failure);
        const std::optional<QString> playbackAddress = co_await resolving;
        if (!self || !isCurrent(connection))
            co_return;
        if (!playbackAddress) {
            loseStream();
            co_return;
        }
        QCoro::Task<QString> audio = resolveAudioAddress(*playbackAddress);
        QString audioAddress = co_await audio;
        if (!self || !isCurrent(connection))
            co_return;
        m_audioAddress = std::move(audioAddress);
    }
    qCInfo(lcLive) << "trying to get the lost stream back";
    m_player->setSource(m_playbackUrl);
    m_player->play();
    if (!m_audioAddress.isEmpty())
        startExtractor();
}

void LiveTab::stop()
{
    if (m_stopped)
        return;
    // Set before anything is let go, so queued reports and resumed coroutines find the tab
    // stopped, and a second stop() does not store a later end time.
    m_stopped = true;
    ++m_connection;
    m_pictureWatch.stop();
    m_player->pause();
    m_player->setSource(QUrl());
    m_alertScan.stop();
    setIsTranscribing(false);
    m_queue->forgetStream(m_session.id);
    dropExtractor();
    m_session.state = LiveSessionState::Ended;
    m_session.endedAt = nowSeconds();
    Q_EMIT sessionChanged();
    if (auto saved = m_store.saveLiveSession(m_session); !saved)
        qCWarning(lcLive) << "the ended stream could not be stored:" << saved.error().message;
}

std::int64_t LiveTab::nowSeconds() const
{
    const double seconds = now();
    // Infinity or NaN has no whole-second value, and converting it would be undefined, so it
    // becomes 0. Otherwise the fraction is cut off: 1700000000.9 gives 1700000000.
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
