#include "player/playerviewmodel.h"

#include "player/transcript/subtitlefile.h"
#include "transcription/sources/subtitleparser.h"
#include "transcription/sources/youtubecaptionfetcher.h"
#include "transcription/transcriptionservice.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QNetworkAccessManager>

#include <coroutine>

namespace quillora {
namespace {

QString fileName(const QString &path) { return QFileInfo(path).fileName(); }

// Counts have no singular form: "1 segments".
QString segmentCount(size_t count) { return QString::number(count) + QStringLiteral(" segments"); }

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

void PlayerViewModel::importSubtitleFile(const QUrl &url)
{
    if (!m_currentVideo)
        return;
    const QString videoId = m_currentVideo->id;
    const QString path = url.toLocalFile();
    setIsTranscriptionBusy(true);
    setTranscriptionStatus(QStringLiteral("Importing ") + fileName(path) + QStringLiteral("..."));
    std::vector<TranscriptSegment> segments = readSubtitleFile(path, videoId);
    if (segments.empty()) {
        setTranscriptionStatus(QStringLiteral("Failed to parse subtitle file"));
    } else {
        const QString status = segmentCount(segments.size()) + QStringLiteral(" imported");
        replaceTranscript(videoId, std::move(segments), status);
    }
    setIsTranscriptionBusy(false);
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
    const QString mediaPath = m_videoSource.url().toLocalFile();
    setIsTranscriptionBusy(true);
    if (transcribeFromSidecarFile(videoId, mediaPath)) {
        setIsTranscriptionBusy(false);
        return;
    }
    setTranscriptionStatus(QStringLiteral("Loading transcription model..."));
    runOnDeviceTranscription(videoId, mediaPath);
}

bool PlayerViewModel::transcribeFromSidecarFile(const QString &videoId, const QString &mediaPath)
{
    const std::optional<QString> sidecar = SubtitleParser::findSidecarSubtitleFile(mediaPath);
    if (!sidecar)
        return false;
    setTranscriptionStatus(QStringLiteral("Found subtitle file: ") + fileName(*sidecar));
    std::vector<TranscriptSegment> segments = readSubtitleFile(*sidecar, videoId);
    if (segments.empty())
        return false;
    const QString status = segmentCount(segments.size()) + QStringLiteral(" from ") + fileName(*sidecar);
    replaceTranscript(videoId, std::move(segments), status);
    return true;
}

QCoro::Task<> PlayerViewModel::runOnDeviceTranscription(QString videoId, QString mediaPath)
{
    QPointer<PlayerViewModel> self(this);
    m_transcribingVideoIds.insert(videoId);
    // The service stores what it recognises under videoId itself.
    std::vector<TranscriptSegment> segments = co_await m_transcriptionService.transcribe(videoId, mediaPath);
    // The service's last status reaches the mirror one turn later; the end status is
    // written after it, so it stands.
    co_await AfterPostedEvents{};
    if (!self)
        co_return;
    m_transcribingVideoIds.remove(videoId);
    finishTranscription(videoId, std::move(segments));
}

void PlayerViewModel::finishTranscription(const QString &videoId, std::vector<TranscriptSegment> segments)
{
    setIsTranscriptionBusy(false);
    if (!isOpenVideo(videoId))
        return;
    setTranscriptionStatus(segments.empty() ? QStringLiteral("Transcription failed") : segmentCount(segments.size()));
    setTranscript(std::move(segments));
}

QCoro::Task<> PlayerViewModel::fetchPublicCaptions(QString youtubeId, QString videoId)
{
    QPointer<PlayerViewModel> self(this);
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    m_transcribingVideoIds.insert(videoId);
    setIsTranscriptionBusy(true);
    setYoutubeAutoFetchFailed(false);
    setTranscriptionStatus(QStringLiteral("Looking for public captions…"));

    auto fetched = co_await YouTubeCaptionFetcher::fetchCaptions(*m_network, youtubeId, videoId);
    if (!self)
        co_return;
    m_transcribingVideoIds.remove(videoId);
    setIsTranscriptionBusy(false);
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
