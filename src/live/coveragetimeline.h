#pragma once

#include "store/coveragesession.h"
#include "store/livealert.h"
#include "store/livecapture.h"
#include "store/livequote.h"
#include "store/livesession.h"
#include "store/transcriptsegment.h"

#include <QLocale>
#include <QString>

#include <cstdint>
#include <vector>

namespace quillora {

class AppDatabase;

// One line of a coverage's timeline.
struct CoverageTimelineItem {
    // Wall-clock time of the item, whole Unix seconds.
    std::int64_t absoluteTime = 0;
    // The title of the stream it comes from.
    QString source;
    // "transcript", "quote", "alert" or "capture".
    QString kind;
    // The text at the end of its line.
    QString text;
};

// What one stream of a coverage recorded, each list in the store's order.
struct CoverageStreamRecords {
    LiveSession session;
    std::vector<TranscriptSegment> segments;
    std::vector<LiveQuote> quotes;
    std::vector<LiveAlert> alerts;
    std::vector<LiveCapture> captures;
};

// The coverage's streams by startedAt, each with its four lists, every list read on
// its own. A read that fails gives an empty list and is logged. Any thread.
std::vector<CoverageStreamRecords> readCoverageStreams(AppDatabase &store, const QString &coverageId);

// Every record of every stream as an item, ordered by time; items of one second keep
// the order they were gathered in (stream by stream; transcript, quote, alert, capture).
std::vector<CoverageTimelineItem> coverageTimelineItems(const std::vector<CoverageStreamRecords> &streams);

// The timeline text the brief is asked for: a header, then one line per item, joined
// by line feeds with none at the end; empty when the coverage has no stream. Dates in
// the short date style with the medium time style of `locale`.
QString coverageTimelineText(const CoverageSession &coverage, const std::vector<CoverageStreamRecords> &streams,
                             const QLocale &locale = QLocale());

// The stream time `offsetSeconds` after `startedAt`, its fraction dropped. An offset
// that is not a number, or a sum beyond 64 bits, gives `startedAt` itself.
std::int64_t offsetTime(std::int64_t startedAt, double offsetSeconds);

} // namespace quillora
