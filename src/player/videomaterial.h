#pragma once

#include "store/appdatabase.h"

#include <QString>

#include <optional>
#include <vector>

namespace quillora {

// What the library holds for one video, read the way the video page shows it. A
// read that fails looks like an empty store: the page stays quiet about it.

std::vector<Note> loadStoredNotes(AppDatabase &database, const QString &videoId);
std::vector<CapturedFrame> loadStoredCaptures(AppDatabase &database, const QString &videoId);
std::optional<Brief> loadStoredBrief(AppDatabase &database, const QString &videoId);
std::vector<ChatMessage> loadStoredChat(AppDatabase &database, const QString &videoId);

// The video's segments with speech-model markers cleaned out. When any text
// changed, every segment's text is written back in one transaction (a failed write
// leaves the old texts stored, and the next load tries again); segments whose text
// is now empty stay stored but are left out of the result.
std::vector<TranscriptSegment> loadCleanTranscript(AppDatabase &database, const QString &videoId);

// The first playlist, in the playlists' sort order, that holds the video, with its
// videos in playlist order; empty when none does. A playlist whose videos cannot
// be read is skipped.
struct PlaylistContext {
    std::optional<Playlist> playlist;
    std::vector<Video> videos;
};
PlaylistContext loadPlaylistContext(AppDatabase &database, const QString &videoId);

} // namespace quillora
