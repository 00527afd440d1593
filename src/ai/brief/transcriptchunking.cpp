/*
 * Cuts a transcript into chunks by time and writes chunks and notes as timed lines for the
 * prompts. Both writers pass times through wholeSeconds, so odd values cannot break the
 * formatting.
 */
#include "ai/brief/transcriptchunking.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace quillora {

std::vector<TranscriptChunk> chunkTranscript(const std::vector<TranscriptSegment> &segments, double chunkSeconds)
{
    std::vector<TranscriptChunk> chunks;
    TranscriptChunk open;
    double chunkStart = 0;
    for (const TranscriptSegment &segment : segments) {
        // Time is measured from the chunk's own first segment. With a limit of 300, segments
        // ending at 120, 290 and 310 from a start of 0 form one chunk, as segments are never
        // split.
        if (open.empty())
            chunkStart = segment.startSeconds;
        open.push_back(segment);
        // A NaN difference compares false and leaves the chunk open.
        if (segment.endSeconds - chunkStart >= chunkSeconds) {
            chunks.push_back(std::move(open));
            // A moved-from vector has no guaranteed content, and the loop relies on open being
            // empty here.
            open.clear();
        }
    }
    if (!open.empty())
        chunks.push_back(std::move(open));
    return chunks;
}

long long wholeSeconds(double seconds)
{
    // 2^63: beyond it the truncation has no long long to land in.
    constexpr double limit = 9223372036854775808.0;
    // Converting NaN, an infinity or a value out of range to an integer is undefined, so these
    // become 0.
    if (!std::isfinite(seconds) || std::fabs(seconds) >= limit)
        return 0;
    return static_cast<long long>(seconds);
}

QString formatClockTime(double seconds)
{
    const long long s = wholeSeconds(seconds);
    // 75.9 gives "1:15" and 3661 gives "1:01:01".
    if (s < 3600)
        return QString::asprintf("%lld:%02lld", (s % 3600) / 60, s % 60);
    return QString::asprintf("%lld:%02lld:%02lld", s / 3600, (s % 3600) / 60, s % 60);
}

QString formatTranscriptChunk(const TranscriptChunk &chunk)
{
    QStringList lines;
    lines.reserve(qsizetype(chunk.size()));
    for (const TranscriptSegment &segment : chunk)
        lines.append(QStringLiteral("[") + formatClockTime(segment.startSeconds) + QStringLiteral("] ") + segment.text);
    return lines.join(QLatin1Char('\n'));
}

QString formatNotesForPrompt(const std::vector<Note> &notes)
{
    std::vector<const Note *> sorted;
    sorted.reserve(notes.size());
    for (const Note &note : notes)
        sorted.push_back(&note);
    // A time that is not finite sorts where it is written, at 0; NaN would
    // otherwise break the ordering the sort relies on.
    const auto sortKey = [](const Note *note) {
        return std::isfinite(note->timestampSeconds) ? note->timestampSeconds : 0.0;
    };
    // Stable, so notes with the same time keep the order they came in.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const Note *a, const Note *b) { return sortKey(a) < sortKey(b); });
    QStringList lines;
    lines.reserve(qsizetype(sorted.size()));
    for (const Note *note : sorted) {
        const long long s = wholeSeconds(note->timestampSeconds);
        // Minutes do not roll over into hours here: 3661 seconds gives "[61:01] ".
        lines.append(QString::asprintf("[%lld:%02lld] ", s / 60, s % 60) + note->body);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace quillora
