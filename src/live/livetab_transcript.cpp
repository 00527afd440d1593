// The live tab's transcript: windows admitted and transcribed, the recent list, the
// alert scan and the text of quotes.
#include "live/livetab.h"

#include "live/livelogging.h"
#include "store/appdatabase.h"
#include "store/recordstamps.h"

#include <algorithm>
#include <cmath>

namespace quillora {
namespace {

constexpr double kWindowSeconds = 5.0;
// Segments the alert scan looks at: the newest ones, which later scans see again.
constexpr size_t kScannedSegments = 5;
// One keyword raises no second alert within this many seconds of stream time.
constexpr double kAlertMergeSeconds = 10.0;

// Under Unicode case folding, as the user typed it or not; an empty keyword is
// nowhere (QString::contains would find it everywhere).
bool containsKeyword(const QString &text, const QString &keyword)
{
    return !keyword.isEmpty() && text.contains(keyword, Qt::CaseInsensitive);
}

// The texts joined with single spaces and trimmed; none when nothing is left.
std::optional<LiveTextWindow> joinedWindow(const std::vector<const TranscriptSegment *> &taken, double start,
                                           double end)
{
    QStringList texts;
    for (const TranscriptSegment *segment : taken)
        texts.append(segment->text);
    const QString text = texts.join(u' ').trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return LiveTextWindow{text, start, end};
}

} // namespace

void LiveTab::handleAudioChunk(std::vector<float> samples)
{
    ++m_pendingChunks;
    // The window covers the five seconds of stream time before it arrived.
    const double windowStart = std::max(0.0, streamNow() - kWindowSeconds);
    m_progress.windowHeard(windowStart, windowStart + kWindowSeconds);
    updateTranscriptProgress();
    QCoro::Task<> transcribing =
        transcribeChunk(this, m_queue, m_recognizer, std::move(samples), m_session.id, windowStart, kWindowSeconds);
}

QCoro::Task<> LiveTab::transcribeChunk(QPointer<LiveTab> self, std::shared_ptr<RecognitionQueue> queue,
                                       std::shared_ptr<LiveRecognizer> recognizer, std::vector<float> samples,
                                       QString sessionId, double windowStart, double length)
{
    QCoro::Task<RecognitionQueue::Outcome> recognizing =
        queue->recognize(std::move(recognizer), sessionId, std::move(samples));
    const RecognitionQueue::Outcome outcome = co_await recognizing;
    if (self)
        self->finishChunk(outcome, sessionId, windowStart, length);
}

void LiveTab::finishChunk(const RecognitionQueue::Outcome &outcome, const QString &sessionId, double windowStart,
                          double length)
{
    if (outcome.dropped) {
        qCInfo(lcLive) << "an audio window was dropped: recognition is behind the streams";
        m_progress.windowDropped(windowStart + length);
    } else {
        if (outcome.text && !outcome.text->isEmpty())
            appendSegment(sessionId, *outcome.text, windowStart, length);
        m_progress.windowRecognised(windowStart + length);
    }
    m_pendingChunks = std::max(0, m_pendingChunks - 1);
    updateTranscriptProgress();
}

void LiveTab::appendSegment(const QString &sessionId, const QString &text, double windowStart, double length)
{
    TranscriptSegment segment{newRecordId(), sessionId, windowStart, windowStart + length, text, nowSeconds()};
    m_recentTranscript.append(segment);
    if (m_recentTranscript.records().size() > kRecentSegments)
        m_recentTranscript.removeFirst(m_recentTranscript.records().size() - kRecentSegments);
    // The count of the recent list, not of every stored segment.
    m_session.transcriptSegmentCount = std::int64_t(m_recentTranscript.records().size());
    Q_EMIT sessionChanged();
    if (auto stored = m_store.insertTranscriptSegments({segment}); !stored)
        qCWarning(lcLive) << "a transcript window could not be stored:" << stored.error().message;
}

void LiveTab::updateTranscriptProgress()
{
    const double stream = streamNow();
    const int lag = int(std::floor(m_progress.lagAt(stream)));
    const int skipped = m_progress.skippedWithinMinute(stream);
    const int unreached = stream < m_unreachedQuoteShownUntil ? m_unreachedQuoteSeconds : 0;
    if (lag == m_lagSeconds && skipped == m_skippedWindowCount && unreached == m_unreachedQuoteSeconds)
        return;
    m_lagSeconds = lag;
    m_skippedWindowCount = skipped;
    m_unreachedQuoteSeconds = unreached;
    Q_EMIT transcriptProgressChanged();
}

void LiveTab::showUnreachedQuote(double lastSeconds)
{
    m_unreachedQuoteShownUntil = streamNow() + kUnreachedQuoteShownSeconds;
    const int seconds = int(std::lround(lastSeconds));
    if (seconds == m_unreachedQuoteSeconds)
        return;
    m_unreachedQuoteSeconds = seconds;
    Q_EMIT transcriptProgressChanged();
}

void LiveTab::scanForAlerts()
{
    if (m_alertPatterns.isEmpty())
        return;
    QPointer<LiveTab> self(this);
    const std::vector<TranscriptSegment> &recent = m_recentTranscript.records();
    // A copy: an alert's handler may run anything, this tab's lists included.
    const std::vector<TranscriptSegment> newest(recent.end() - long(std::min(kScannedSegments, recent.size())),
                                                recent.end());
    for (const TranscriptSegment &segment : newest) {
        for (const QString &keyword : std::as_const(m_alertPatterns)) {
            if (!containsKeyword(segment.text, keyword))
                continue;
            const std::vector<LiveAlert> &raised = m_alerts.records();
            const bool recentlyRaised = std::any_of(raised.begin(), raised.end(), [&](const LiveAlert &alert) {
                return alert.keyword == keyword && std::abs(alert.timestampSeconds - segment.startSeconds) < kAlertMergeSeconds;
            });
            if (recentlyRaised)
                continue;
            const LiveAlert alert{newRecordId(), m_session.id, keyword, segment.text, segment.startSeconds, nowSeconds()};
            m_alerts.append(alert);
            if (auto stored = m_store.insertLiveAlert(alert); !stored)
                qCWarning(lcLive) << "an alert could not be stored:" << stored.error().message;
            if (m_onAlertFired)
                m_onAlertFired(alert);
            if (!self)
                return;
        }
    }
}

std::optional<LiveTextWindow> LiveTab::recentQuoteText(double lastSeconds) const
{
    // NOTE: the stretch ends with the newest window heard, not with the newest
    // segment: when recognition is behind, that segment may be minutes old, and so
    // would the quote be.
    const double cutoff = m_progress.heardUpTo() - lastSeconds;
    std::vector<const TranscriptSegment *> taken;
    for (const TranscriptSegment &segment : m_recentTranscript.records()) {
        if (segment.endSeconds >= cutoff)
            taken.push_back(&segment);
    }
    if (taken.empty())
        return std::nullopt;
    return joinedWindow(taken, taken.front()->startSeconds, taken.back()->endSeconds);
}

std::optional<LiveTextWindow> LiveTab::quoteTextAroundAlert(const LiveAlert &alert, double before, double after) const
{
    const double from = alert.timestampSeconds - before;
    const double to = alert.timestampSeconds + after;
    std::vector<const TranscriptSegment *> taken;
    for (const TranscriptSegment &segment : m_recentTranscript.records()) {
        if (segment.endSeconds >= from && segment.startSeconds <= to)
            taken.push_back(&segment);
    }
    if (taken.empty())
        return std::nullopt;
    return joinedWindow(taken, taken.front()->startSeconds, taken.back()->endSeconds);
}

} // namespace quillora
