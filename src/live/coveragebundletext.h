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
#include <string>
#include <vector>

// The names and texts of a coverage bundle, worked out from the records alone.
namespace quillora::CoverageExporter {

// The bundle's summary, written as "metadata.json".
struct Metadata {
    CoverageSession coverage;
    std::int64_t sessionCount = 0;
    std::int64_t quoteCount = 0;
    // Every capture record, its image copied or not.
    std::int64_t captureCount = 0;
    std::int64_t alertCount = 0;
    bool hasBrief = false;
    std::int64_t exportedAt = 0;
};

// Every name below is one file name: control characters dropped (white space among
// them as spaces), and cut between two characters to the 255 bytes a file name holds,
// with room kept for what follows the cut part.

// The coverage's name with "/", ":" and "\" as "-", white space and line breaks
// trimmed; the coverage's id when that leaves nothing, ".", or "..", which would
// name the chosen folder or its parent.
QString bundleFolderName(const CoverageSession &coverage);
// Each of / \ : ? * " < > | as "_", spaces and tabs trimmed; may be empty.
QString sanitizeFileName(const QString &text);
// One name per capture, in order: the cleaned stream title, "_", whole seconds,
// "s_", the image's file name, with " (2)", " (3)", … before the end for a name
// already used.
std::vector<QString> captureFileNames(const std::vector<LiveCapture> &captures);
// One transcript file name per session, in session order: the cleaned title (the
// session's id when it cleans to nothing) and ".md", with " (2)", " (3)", … before
// ".md" for a name already used.
std::vector<QString> transcriptFileNames(const std::vector<LiveSession> &sessions);

// "quotes.md" and a transcript file: their lines joined by line feeds, the last one
// empty, so the text ends with one. Dates in the medium date and time styles.
QString quotesMarkdown(const CoverageSession &coverage, const std::vector<LiveQuote> &quotes,
                       const QLocale &locale = QLocale());
QString transcriptMarkdown(const LiveSession &session, const std::vector<TranscriptSegment> &segments,
                           const QLocale &locale = QLocale());
// "alerts.md", laid out as "quotes.md" is: per alert its stream's title, its time in
// the stream and keyword, the words it was found in, and when it was raised.
QString alertsMarkdown(const CoverageSession &coverage, const std::vector<LiveAlert> &alerts,
                       const std::vector<LiveSession> &sessions, const QLocale &locale = QLocale());

// Pretty-printed with two spaces, keys sorted, every time an integer; "endedAt" is
// left out while the coverage runs.
std::string metadataJson(const Metadata &metadata);

} // namespace quillora::CoverageExporter
