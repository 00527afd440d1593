#pragma once

#include "store/storefixture.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace quillora::test {

inline std::vector<QString> ids(const std::vector<Video> &videos)
{
    std::vector<QString> out;
    for (const Video &v : videos)
        out.push_back(v.id);
    return out;
}

// A real library in a fresh home: videos planted with the fields the page sorts
// and lists by, and helpers to read playlists back past the page.
class LibraryTest : public StoreTest {
protected:
    Video planted(const QString &id, const QString &title, std::int64_t createdAt, double duration,
                  std::int64_t openedAt = 100)
    {
        Video video{id, "/media/" + id + ".mp4", title, duration, 0, createdAt, openedAt, std::nullopt};
        EXPECT_TRUE(db->insertVideo(video).ok()) << id.toStdString();
        return video;
    }
    void makePlaylist(const QString &id, const QString &name, std::int64_t sortOrder = 0,
                      std::optional<QString> youtubeId = std::nullopt)
    {
        ASSERT_TRUE(db->savePlaylist(Playlist{id, name, std::nullopt, youtubeId, sortOrder, 100}).ok());
    }
    void append(const QString &playlistId, const QString &videoId)
    {
        ASSERT_TRUE(db->addVideoToPlaylist(playlistId, videoId).ok());
    }
    // The playlist's videos in stored order, as the store reads them.
    std::vector<QString> storedOrder(const QString &playlistId)
    {
        return ids(db->fetchPlaylistVideos(playlistId).valueOr({}));
    }
    // Every item's number, in item insertion order.
    std::vector<std::int64_t> itemNumbers(const QString &playlistId)
    {
        auto numbers = db->dbQueue().read([&](Connection &c) {
            return c.fetchStrings("SELECT CAST(sortOrder AS TEXT) FROM playlist_items WHERE playlistId = ? ORDER BY rowid",
                                  {playlistId});
        });
        std::vector<std::int64_t> out;
        for (const QString &n : numbers.valueOr({}))
            out.push_back(n.toLongLong());
        return out;
    }
};

} // namespace quillora::test
