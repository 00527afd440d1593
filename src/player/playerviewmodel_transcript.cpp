#include "player/playerviewmodel.h"

#include "base/countednoun.h"
#include "player/transcript/subtitlefile.h"
#include "transcription/sources/subtitleparser.h"
#include "transcription/sources/youtubecaptionfetcher.h"
#include "transcription/transcriptionservice.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <coroutine>

namespace quillora {
namespace {

QString fileName(const QString &path) { return QFileInfo(path).fileName(); }

QString segmentCount(size_t count) { return countedNoun(qint64(count), QStringLiteral("segment")); }

// Resumes after the events already posted to the GUI thread, such as the mirrors' copies
// of what a service has just published.
struct AfterPostedEvents {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> coroutine) const
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [coroutine] { coroutine.resume(); },
                                  Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};

// The service's last status says why a run gave nothing when it names a failure.
QString transcriptionFailure(const QString &serviceStatus)
{
    // The model's download was stopped in Settings while the run waited for it.
    if (serviceStatus == QLatin1String("Model download cancelled"))
        return QStringLiteral("Transcription cancelled");
    const bool namesCause = serviceStatus.startsWith(QLatin1String("Model failed: "))
        || serviceStatus.startsWith(QLatin1String("Failed: "));
    return namesCause ? QStringLiteral("Transcription failed — ") + serviceStatus
                      : QStringLiteral("Transcription failed");
}

using SubtitleFileReading = Result<std::vector<TranscriptSegment>, SubtitleFileError>;

// The file is read on a worker thread: a slow or huge one must not stall the page.
QFuture<SubtitleFileReading> readSubtitleFileOffThread(const QString &path, const QString &videoId)
{
    return QtConcurrent::run([path, videoId] { return readSubtitleFile(path, videoId); });
}

} // namespace

void PlayerViewModel::replaceTranscript(const QString &videoId, std::vector<TranscriptSegment> segments,
                                        const QString &status)
{
    const bool stored = m_database.replaceTranscriptSegments(videoId, segments).ok();
    if (!isOpenVideo(videoId))
        return;
    if (!stored) {
        // The old rows are still stored: show those, never a list the store lacks.
        loadTranscript();
        setTranscriptionStatus(QStringLiteral("Failed to store transcript"));
        return;
    }
    setTranscript(std::move(segments));
    setTranscriptionStatus(status);
}

void PlayerViewModel::setTranscribing(const QString &videoId, bool transcribing)
{
    if (transcribing)
        m_transcribingVideoIds.insert(videoId);
    else
        m_transcribingVideoIds.remove(videoId);
    setIsTranscriptionBusy(openVideoIsTranscribing());
}

void PlayerViewModel::importSubtitleFile(const QUrl &url)
{
    if (!m_currentVideo)
        return;
    importSubtitleFileFor(m_currentVideo->id, url.toLocalFile());
}

QCoro::Task<> PlayerViewModel::importSubtitleFileFor(QString videoId, QString path)
{
    // One piece of transcript work per video at a time.
    if (m_transcribingVideoIds.contains(videoId))
        co_return;
    QPointer<PlayerViewModel> self(this);
    setTranscribing(videoId, true);
    setTranscriptionStatus(QStringLiteral("Importing ") + fileName(path) + QStringLiteral("..."));
    // NOTE: made before it is awaited: GCC 12 can destroy temporaries of a
    // co_await expression twice.
    const QFuture<SubtitleFileReading> reading = readSubtitleFileOffThread(path, videoId);
    SubtitleFileReading read = co_await reading;
    if (!self)
        co_return;
    if (read && !read->empty()) {
        const QString status = segmentCount(read->size()) + QStringLiteral(" imported");
        replaceTranscript(videoId, std::move(read).value(), status);
    } else if (isOpenVideo(videoId)) {
        const bool tooLarge = !read && read.error() == SubtitleFileError::TooLarge;
        setTranscriptionStatus(tooLarge ? QStringLiteral("Subtitle file is too large (over %1 MB)")
                                              .arg(kMaxSubtitleFileBytes >> 20)
                                        : QStringLiteral("Failed to parse subtitle file"));
    }
    setTranscribing(videoId, false);
}

void PlayerViewModel::transcribe()
{
    if (!m_currentVideo || m_videoSource.isNone())
        return;
    const QString videoId = m_currentVideo->id;
    if (m_transcribingVideoIds.contains(videoId))
        return;
    if (m_videoSource.isYouTube()) {
        fetchPublicCaptions(m_videoSource.videoId(), videoId);
        return;
    }
    transcribeLocalFile(videoId, m_videoSource.url().toLocalFile());
}

QCoro::Task<> PlayerViewModel::transcribeLocalFile(QString videoId, QString mediaPath)
{
    QPointer<PlayerViewModel> self(this);
    setTranscribing(videoId, true);
    if (const std::optional<QString> sidecar = SubtitleParser::findSidecarSubtitleFile(mediaPath)) {
        setTranscriptionStatus(QStringLiteral("Found subtitle file: ") + fileName(*sidecar));
        const QFuture<SubtitleFileReading> reading = readSubtitleFileOffThread(*sidecar, videoId);
        SubtitleFileReading read = co_await reading;
        if (!self)
            co_return;
        // A file that gives nothing is not reported: the recogniser takes over.
        if (read && !read->empty()) {
            const QString status = segmentCount(read->size()) + QStringLiteral(" from ") + fileName(*sidecar);
            replaceTranscript(videoId, std::move(read).value(), status);
            setTranscribing(videoId, false);
            co_return;
        }
    }
    if (isOpenVideo(videoId))
        setTranscriptionStatus(QStringLiteral("Loading transcription model..."));
    QCoro::Task<> transcribing = runOnDeviceTranscription(videoId, mediaPath);
    co_await std::move(transcribing);
}

QCoro::Task<> PlayerViewModel::runOnDeviceTranscription(QString videoId, QString mediaPath)
{
    QPointer<PlayerViewModel> self(this);
    const quint64 run = ++m_lastOnDeviceRun;
    m_onDeviceRuns.insert(videoId, run);
    if (isOpenVideo(videoId))
        Q_EMIT isTranscriptionCancellableChanged();
    // The service stores what it recognises under videoId itself.
    std::vector<TranscriptSegment> segments = co_await m_transcriptionService.transcribe(videoId, mediaPath);
    // The service's last status reaches the mirror one turn later; the end status is
    // written after it, so it stands.
    const AfterPostedEvents nextTurn;
    co_await nextTurn;
    if (!self || m_onDeviceRuns.value(videoId) != run)
        co_return; // cancelled, and perhaps started again since
    m_onDeviceRuns.remove(videoId);
    if (isOpenVideo(videoId))
        Q_EMIT isTranscriptionCancellableChanged();
    finishTranscription(videoId, std::move(segments));
}

bool PlayerViewModel::isTranscriptionCancellable() const
{
    return m_currentVideo && m_onDeviceRuns.contains(m_currentVideo->id);
}

void PlayerViewModel::cancelTranscription()
{
    if (!isTranscriptionCancellable())
        return;
    const QString videoId = m_currentVideo->id;
    m_onDeviceRuns.remove(videoId);
    m_transcriptionService.cancelTranscription(videoId);
    setTranscribing(videoId, false);
    setTranscriptionStatus(QStringLiteral("Transcription cancelled"));
    Q_EMIT isTranscriptionCancellableChanged();
}

void PlayerViewModel::finishTranscription(const QString &videoId, std::vector<TranscriptSegment> segments)
{
    setTranscribing(videoId, false);
    if (!isOpenVideo(videoId))
        return;
    setTranscriptionStatus(segments.empty() ? transcriptionFailure(m_transcriptionService.statusMessage())
                                            : segmentCount(segments.size()));
    setTranscript(std::move(segments));
}

QCoro::Task<> PlayerViewModel::fetchPublicCaptions(QString youtubeId, QString videoId)
{
    QPointer<PlayerViewModel> self(this);
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    setTranscribing(videoId, true);
    setYoutubeAutoFetchFailed(false);
    setTranscriptionStatus(QStringLiteral("Looking for public captions…"));

    auto fetched = co_await YouTubeCaptionFetcher::fetchCaptions(*m_network, youtubeId, videoId);
    if (!self)
        co_return;
    setTranscribing(videoId, false);
    if (!fetched) {
        // The reason is not shown: the transcript pane offers the other ways instead.
        if (isOpenVideo(videoId)) {
            setYoutubeAutoFetchFailed(true);
            setTranscriptionStatus(QString());
        }
        co_return;
    }
    std::vector<TranscriptSegment> segments = std::move(fetched).value();
    const QString status = segmentCount(segments.size()) + QStringLiteral(" from public captions");
    replaceTranscript(videoId, std::move(segments), status);
}

QCoro::Task<> PlayerViewModel::clearTranscript()
{
    if (!m_currentVideo)
        co_return;
    (void)m_database.deleteTranscriptSegments(m_currentVideo->id);
    setTranscript({});
    setTranscriptionStatus(QString());
    setYoutubeAutoFetchFailed(false);
}

} // namespace quillora
