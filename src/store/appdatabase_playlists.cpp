/*
 * Stores playlists and which videos they hold, in what order. A playlist_items row ties one video
 * to one playlist, and its sortOrder sets the place at which fetchPlaylistVideos returns the
 * video. Appending takes the highest sortOrder plus one, and updatePlaylistItemOrder renumbers
 * from a list of ids.
 */
#include "store/appdatabase.h"

#include "store/recordstamps.h"

namespace quillora {

Result<std::vector<Playlist>, StoreError> AppDatabase::fetchAllPlaylists()
{
    return m_queue->read([](Connection &db) { return fetchAll<Playlist>(db, "SELECT * FROM playlists ORDER BY sortOrder"); });
}

Result<void, StoreError> AppDatabase::savePlaylist(const Playlist &playlist)
{
    return m_queue->write([&](Connection &db) { return saveRecord(db, playlist); });
}

Result<bool, StoreError> AppDatabase::deletePlaylist(const QString &playlistId)
{
    return m_queue->write([&](Connection &db) { return deleteRecord<Playlist>(db, playlistId); });
}

Result<void, StoreError> AppDatabase::addVideoToPlaylist(const QString &playlistId, const QString &videoId)
{
    // Reading the last position and inserting after it share one transaction on the
    // serial queue, so two appends never take the same position.
    return m_queue->write([&](Connection &db) -> Result<void, StoreError> {
        // An empty playlist yields -1, so its first item gets position 0. Items at 0, 1 and 4 make
        // the next one 5, as gaps are not filled.
        auto last = db.fetchInt("SELECT COALESCE(MAX(sortOrder), -1) FROM playlist_items WHERE playlistId = ?",
                                {playlistId});
        if (!last)
            return Failure{last.error()};
        return insertRecord(db, PlaylistItem{newRecordId(), playlistId, videoId, last->value_or(-1) + 1});
    });
}

Result<void, StoreError> AppDatabase::removeVideoFromPlaylist(const QString &playlistId, const QString &videoId)
{
    return m_queue->write([&](Connection &db) {
        // The remaining items keep their numbers: removing the middle of 0, 1, 2 leaves 0 and 2,
        // which still sort correctly. A video that is not in the playlist is no error.
        return db.execute("DELETE FROM playlist_items WHERE playlistId = ? AND videoId = ?", {playlistId, videoId});
    });
}

Result<std::vector<Video>, StoreError> AppDatabase::fetchPlaylistVideos(const QString &playlistId)
{
    return m_queue->read([&](Connection &db) {
        // The join gives one result per playlist item, so a video added twice is returned twice.
        return fetchAll<Video>(db,
                               "SELECT videos.* FROM videos\n"
                               "JOIN playlist_items ON playlist_items.videoId = videos.id\n"
                               "WHERE playlist_items.playlistId = ?\n"
                               "ORDER BY playlist_items.sortOrder ASC",
                               {playlistId});
    });
}

Result<void, StoreError> AppDatabase::updatePlaylistItemOrder(const QString &playlistId,
                                                              const std::vector<QString> &videoIds)
{
    return m_queue->write([&](Connection &db) -> Result<void, StoreError> {
        // The index in the list becomes the position. Items left out keep their old sortOrder and
        // may tie with renumbered ones, so pass the playlist's full list. An id that is not in the
        // playlist updates no row but still uses up its number.
        for (std::size_t i = 0; i < videoIds.size(); ++i) {
            if (auto moved = db.execute("UPDATE playlist_items SET sortOrder = ? WHERE playlistId = ? AND videoId = ?",
                                        {std::int64_t(i), playlistId, videoIds[i]});
                !moved)
                return moved;
        }
        return {};
    });
}

} // namespace quillora
