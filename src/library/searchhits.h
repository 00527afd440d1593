#pragma once

#include "store/livealert.h"
#include "store/livequote.h"
#include "store/note.h"
#include "store/transcriptsegment.h"
#include "store/video.h"

#include <QString>

#include <vector>

namespace quillora {

class AppDatabase;

// A note hit, with the library video it belongs to.
struct NoteHit {
    Note note;
    Video video;
};

// A transcript hit, with the title of its video or live stream.
struct TranscriptHit {
    TranscriptSegment segment;
    QString sourceTitle;
    bool isLive = false;
};

// An alert hit, with the title of its stream.
struct AlertHit {
    LiveAlert alert;
    QString sourceTitle;
};

// The hits of one search, each kind in the store's rank order.
struct SearchHits {
    std::vector<NoteHit> notes;
    std::vector<TranscriptHit> transcripts;
    std::vector<LiveQuote> quotes;
    std::vector<AlertHit> alerts;

    std::size_t total() const { return notes.size() + transcripts.size() + quotes.size() + alerts.size(); }
};

// Searches the four full-text tables for `text` (already trimmed and not empty),
// which the store binds as FTS5 syntax with a prefix "*". A kind whose search
// fails has no hits; a note whose video cannot be read is dropped. Each video and
// source is read once, however many hits share it.
SearchHits findSearchHits(AppDatabase &database, const QString &text);

} // namespace quillora
