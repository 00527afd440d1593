#pragma once

#include "store/transcriptsegment.h"
#include "transcription/sources/subtitleparser.h"

#include <QList>
#include <QString>

#include <vector>

namespace quillora {

// Transcript segments of `videoId`, one per cue in cue order, each with a new id and
// all sharing one creation time.
std::vector<TranscriptSegment> segmentsFromCues(const QList<SubtitleCue> &cues, const QString &videoId);

// The segments of a subtitle file's text by its lower-case extension (see
// SubtitleParser::parseCues); an empty list means the file held nothing usable.
std::vector<TranscriptSegment> parseSubtitleText(const QString &text, const QString &extension, const QString &videoId);

} // namespace quillora
