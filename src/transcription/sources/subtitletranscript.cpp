/*
 * Gives stored transcripts their shape: parseSubtitleText parses a file's text and hands the cues
 * to segmentsFromCues, which the caption fetcher also calls, so both sources build segments alike.
 */
#include "transcription/sources/subtitletranscript.h"

#include "store/recordstamps.h"

namespace quillora {

std::vector<TranscriptSegment> segmentsFromCues(const QList<SubtitleCue> &cues, const QString &videoId)
{
    // Read before the loop so a clock tick midway cannot split the stamps.
    const std::int64_t createdAt = nowSeconds();
    std::vector<TranscriptSegment> segments;
    segments.reserve(cues.size());
    for (const SubtitleCue &cue : cues)
        segments.push_back({newRecordId(), videoId, cue.startSeconds, cue.endSeconds, cue.text, createdAt});
    return segments;
}

std::vector<TranscriptSegment> parseSubtitleText(const QString &text, const QString &extension, const QString &videoId)
{
    return segmentsFromCues(SubtitleParser::parseCues(text, extension), videoId);
}

} // namespace quillora
