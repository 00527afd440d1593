/*
 * Turns what the streams of one coverage recorded into a single chronological text. The store is
 * read first into one bundle of records per stream; those are flattened into items with an
 * absolute time, merged by sorting, and printed under a short header. Only the reading step
 * touches the database, so the later steps work on plain data passed in. Records that carry an
 * offset in seconds are placed by adding it to their stream's start, which lets streams that
 * started at different times share one clock.
 */
#include "live/coveragetimeline.h"

#include "base/datestyle.h"
#include "export/safefilename.h"
#include "store/appdatabase.h"
#include "store/orempty.h"

#include <algorithm>
#include <cmath>

namespace quillora {
namespace {

QString quoted(const QString &text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

} // namespace

std::int64_t offsetTime(std::int64_t startedAt, double offsetSeconds)
{
    // 2^63 as a double: the first value beyond what a 64-bit integer holds.
    constexpr double beyondInt64 = 9223372036854775808.0;
    // NaN and infinities must leave first: converting them to an integer is undefined behaviour.
    if (!std::isfinite(offsetSeconds))
        return startedAt;
    // Truncation goes toward zero: with startedAt 1000, an offset of 12.9 gives 1012 and one of
    // -1.5 gives 999.
    const double whole = std::trunc(offsetSeconds);
    // The two bounds differ because the integer range does: -2^63 still fits in 64 bits, 2^63 does
    // not.
    if (whole >= beyondInt64 || whole < -beyondInt64)
        return startedAt;
    std::int64_t sum = 0;
    // Both parts fit by now, but their sum may not; the builtin reports that, where a plain signed
    // addition would be undefined.
    if (__builtin_add_overflow(startedAt, static_cast<std::int64_t>(whole), &sum))
        return startedAt;
    return sum;
}

std::vector<CoverageStreamRecords> readCoverageStreams(AppDatabase &store, const QString &coverageId)
{
    DatabaseQueue &queue = store.dbQueue();
    std::vector<LiveSession> sessions = orEmpty(
        queue.read([&](Connection &db) { return AppDatabase::fetchCoverageLiveSessions(db, coverageId); }), "streams");
    std::vector<CoverageStreamRecords> streams;
    streams.reserve(sessions.size());
    for (LiveSession &session : sessions) {
        // Copied before the session is moved into the record below; the four reads still need it.
        const QString id = session.id;
        CoverageStreamRecords stream{std::move(session), {}, {}, {}, {}};
        stream.segments = orEmpty(
            queue.read([&](Connection &db) { return AppDatabase::fetchTranscriptSegments(db, id); }), "transcript");
        stream.quotes = orEmpty(queue.read([&](Connection &db) { return AppDatabase::fetchLiveQuotes(db, id); }),
                                "quotes");
        stream.alerts = orEmpty(queue.read([&](Connection &db) { return AppDatabase::fetchLiveAlerts(db, id); }),
                                "alerts");
        stream.captures = orEmpty(
            queue.read([&](Connection &db) { return AppDatabase::fetchLiveCaptures(db, id); }), "captures");
        streams.push_back(std::move(stream));
    }
    return streams;
}

std::vector<CoverageTimelineItem> coverageTimelineItems(const std::vector<CoverageStreamRecords> &streams)
{
    std::vector<CoverageTimelineItem> items;
    for (const CoverageStreamRecords &stream : streams) {
        const LiveSession &session = stream.session;
        for (const TranscriptSegment &segment : stream.segments)
            items.push_back({offsetTime(session.startedAt, segment.startSeconds), session.title,
                             QStringLiteral("transcript"), segment.text});
        // A quote is placed when it was taken, not where its words were spoken.
        for (const LiveQuote &quote : stream.quotes)
            items.push_back({quote.createdAt, session.title, QStringLiteral("quote"),
                             QStringLiteral("CAPTURED QUOTE: ") + quoted(quote.text)});
        for (const LiveAlert &alert : stream.alerts)
            items.push_back({offsetTime(session.startedAt, alert.timestampSeconds), session.title,
                             QStringLiteral("alert"),
                             QStringLiteral("ALERT (keyword ") + quoted(alert.keyword) + QStringLiteral("): ")
                                 + alert.matchedText});
        // Only the file's name goes into the text, not the folder it lies in.
        for (const LiveCapture &capture : stream.captures)
            items.push_back({offsetTime(session.startedAt, capture.timestampSeconds), session.title,
                             QStringLiteral("capture"),
                             QStringLiteral("FRAME CAPTURED (saved to ") + lastPathComponent(capture.imagePath)
                                 + QLatin1Char(')')});
    }
    // Must be stable because times are whole seconds and can tie: in a stream started at 1000, a
    // transcript at 12.2 and an alert at 12.9 both land on 1012, and the transcript stays first.
    std::stable_sort(items.begin(), items.end(), [](const CoverageTimelineItem &a, const CoverageTimelineItem &b) {
        return a.absoluteTime < b.absoluteTime;
    });
    return items;
}

QString coverageTimelineText(const CoverageSession &coverage, const std::vector<CoverageStreamRecords> &streams,
                             const QLocale &locale)
{
    if (streams.empty())
        return {};
    const std::vector<CoverageTimelineItem> items = coverageTimelineItems(streams);
    const DateStyle::DateTimeFormat dates(DateStyle::Length::Short, DateStyle::Length::Medium, locale);

    QStringList titles;
    for (const CoverageStreamRecords &stream : streams)
        titles.append(stream.session.title);

    QStringList lines;
    // Room for the items plus the header, which is at most seven lines with the end line and the
    // two blank ones.
    lines.reserve(qsizetype(items.size()) + 8);
    lines << QStringLiteral("Coverage name: ") + coverage.name;
    lines << QStringLiteral("Started: ") + dates.format(coverage.startedAt);
    if (coverage.endedAt)
        lines << QStringLiteral("Ended: ") + dates.format(*coverage.endedAt);
    lines << QStringLiteral("Streams: ") + titles.join(QStringLiteral(", "));
    lines << QString();
    lines << QStringLiteral("Timeline (%1 items):").arg(items.size());
    lines << QString();
    for (const CoverageTimelineItem &item : items)
        lines << QLatin1Char('[') + dates.format(item.absoluteTime) + QStringLiteral("] [") + item.source
                     + QStringLiteral("] [") + item.kind + QStringLiteral("] ") + item.text;
    return lines.join(QLatin1Char('\n'));
}

} // namespace quillora
