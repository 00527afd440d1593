#pragma once

#include "store/note.h"
#include "store/transcriptsegment.h"

#include <QString>

#include <vector>

namespace quillora {

// Consecutive whole segments of a transcript, in transcript order; never empty.
using TranscriptChunk = std::vector<TranscriptSegment>;

// Cuts `segments` (in the order given, not sorted) into chunks that close with the
// first segment ending at least `chunkSeconds` after the chunk's first start, so
// a chunk may run longer and never splits a segment.
std::vector<TranscriptChunk> chunkTranscript(const std::vector<TranscriptSegment> &segments, double chunkSeconds);

// Whole seconds toward zero; a time that is not finite, or too large for whole
// seconds, reads as 0 so a broken time still gives a readable line.
long long wholeSeconds(double seconds);

// "m:ss" below an hour, "h:mm:ss" from 3600 s on: the chunk lines' times and the
// video's duration in the synthesis request.
QString formatClockTime(double seconds);

// One "[time] text" line per segment, joined by line feeds.
QString formatTranscriptChunk(const TranscriptChunk &chunk);

// One "[m:ss] body" line per note, sorted by time (stable), minutes not wrapped
// into hours.
QString formatNotesForPrompt(const std::vector<Note> &notes);

} // namespace quillora
