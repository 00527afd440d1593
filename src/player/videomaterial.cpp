/*
 * Loads what the database holds for one video. A failed fetch gives the same empty result as
 * nothing stored, so callers cannot tell the two apart. Loading the transcript can also write:
 * texts that cleaning changes are stored back.
 */
#include "player/videomaterial.h"

#include "transcription/cleantranscripttext.h"

#include <algorithm>

namespace quillora {

std::vector<Note> loadStoredNotes(AppDatabase &database, const QString &videoId)
{
    return database.fetchNotes(videoId).valueOr({});
}

std::vector<CapturedFrame> loadStoredCaptures(AppDatabase &database, const QString &videoId)
{
    return database.fetchCapturedFrames(videoId).valueOr({});
}

std::optional<Brief> loadStoredBrief(AppDatabase &database, const QString &videoId)
{
    return database.fetchBrief(videoId).valueOr(std::nullopt);
}

std::vector<ChatMessage> loadStoredChat(AppDatabase &database, const QString &videoId)
{
    return database.fetchChatMessages(videoId).valueOr({});
}

std::vector<TranscriptSegment> loadCleanTranscript(AppDatabase &database, const QString &videoId)
{
    std::vector<TranscriptSegment> segments = database.fetchTranscriptSegments(videoId).valueOr({});
    bool changed = false;
    for (TranscriptSegment &segment : segments) {
        QString cleaned = cleanTranscriptText(segment.text);
        if (cleaned != segment.text) {
            segment.text = std::move(cleaned);
            changed = true;
        }
    }
    // One changed text makes this rewrite all segments, in a single write() call. Its result is
    // dropped because the caller gets the cleaned texts either way, and a row left uncleaned is
    // tried again at the next load.
    if (changed) {
        (void)database.dbQueue().write([&](Connection &db) -> Result<void, StoreError> {
            for (const TranscriptSegment &segment : segments)
                if (auto updated = db.execute("UPDATE transcript_segments SET text = ? WHERE id = ?",
                                              {segment.text, segment.id});
                    !updated)
                    return updated;
            return {};
        });
    }
    // Comes after the write so that a text cleaned down to nothing is stored as empty too; erased
    // earlier, its row would keep the old text. The row stays in the table.
    std::erase_if(segments, [](const TranscriptSegment &segment) { return segment.text.isEmpty(); });
    return segments;
}

PlaylistContext loadPlaylistContext(AppDatabase &database, const QString &videoId)
{
    const auto playlists = database.fetchAllPlaylists();
    if (!playlists)
        return {};
    for (const Playlist &playlist : *playlists) {
        auto videos = database.fetchPlaylistVideos(playlist.id);
        // One unreadable playlist does not end the search.
        if (!videos)
            continue;
        const bool holdsVideo
            = std::any_of(videos->begin(), videos->end(), [&](const Video &video) { return video.id == videoId; });
        // The first match in fetch order wins, so a video in several playlists gets only that one
        // as its context.
        if (holdsVideo)
            return {playlist, std::move(*videos)};
    }
    return {};
}

} // namespace quillora
