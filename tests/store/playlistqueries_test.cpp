/*
 * Checks how playlists keep their items: appending, removing, reordering and deleting. Each test
 * starts with four videos, "a" to "d", and an empty playlist "p". Tests change it through the
 * database's own methods, then compare the listed order from videosOf with the stored numbers from
 * position, because a list can look right while its numbers have gaps.
 */
#include "storefixture.h"

#include <sqlite3.h>

namespace quillora {
namespace {

class PlaylistQueriesTest : public test::StoreTest {
protected:
    // The base class goes first, because addVideo and db depend on what it sets up.
    void SetUp() override
    {
        StoreTest::SetUp();
        for (const char *id : {"a", "b", "c", "d"})
            addVideo(id);
        ASSERT_TRUE(db->savePlaylist(Playlist{"p", "Course", std::nullopt, std::nullopt, 0, 100}).ok());
    }
    // Gives one id per item, so a video that was added twice appears twice. A failed fetch is
    // recorded and gives an empty list.
    std::vector<QString> videosOf(const QString &playlistId)
    {
        auto videos = db->fetchPlaylistVideos(playlistId);
        EXPECT_TRUE(videos.ok());
        std::vector<QString> out;
        for (const Video &v : videos.valueOr({}))
            out.push_back(v.id);
        return out;
    }
    // Reads a single number, so it suits only videos that stand in the playlist once.
    std::int64_t position(const QString &videoId)
    {
        return count("SELECT sortOrder FROM playlist_items WHERE playlistId = 'p' AND videoId = ?", {videoId});
    }
    void append(const QString &videoId) { ASSERT_TRUE(db->addVideoToPlaylist("p", videoId).ok()); }
};

TEST_F(PlaylistQueriesTest, AppendsGoAfterTheLastItemEvenAfterGaps)
{
    EXPECT_TRUE(videosOf("p").empty());
    append("a");
    append("b");
    append("c");
    EXPECT_EQ(position("a"), 0);
    EXPECT_EQ(position("b"), 1);
    EXPECT_EQ(position("c"), 2);
    ASSERT_TRUE(db->removeVideoFromPlaylist("p", "b").ok());
    append("d");
    // The new position is the highest one plus one, 2 + 1 = 3. Using the number of items, 2, would
    // collide with "c".
    EXPECT_EQ(position("d"), 3);
    EXPECT_EQ(position("c"), 2);
    EXPECT_EQ(videosOf("p"), (std::vector<QString>{"a", "c", "d"}));
}

TEST_F(PlaylistQueriesTest, AVideoTwiceIsListedTwiceAndRemovedEntirely)
{
    append("a");
    append("b");
    append("a");
    EXPECT_EQ(videosOf("p"), (std::vector<QString>{"a", "b", "a"}));
    ASSERT_TRUE(db->removeVideoFromPlaylist("p", "a").ok());
    EXPECT_EQ(videosOf("p"), (std::vector<QString>{"b"}));
    // Removing a video that is not in the playlist is a success, not an error.
    EXPECT_TRUE(db->removeVideoFromPlaylist("p", "never-there").ok());
}

TEST_F(PlaylistQueriesTest, ReorderingNumbersTheListedVideosAndLeavesTheRest)
{
    append("a");
    append("b");
    append("c");
    append("d");
    ASSERT_TRUE(db->removeVideoFromPlaylist("p", "b").ok());
    // a 0, c 2, d 3: the third and the first, in that order.
    ASSERT_TRUE(db->updatePlaylistItemOrder("p", {"d", "a"}).ok());
    EXPECT_EQ(position("d"), 0);
    EXPECT_EQ(position("a"), 1);
    EXPECT_EQ(position("c"), 2);
    EXPECT_EQ(videosOf("p"), (std::vector<QString>{"d", "a", "c"}));

    // An empty list and an unknown id both succeed and leave the order alone.
    ASSERT_TRUE(db->updatePlaylistItemOrder("p", {}).ok());
    ASSERT_TRUE(db->updatePlaylistItemOrder("p", {"not-in-playlist"}).ok());
    EXPECT_EQ(videosOf("p"), (std::vector<QString>{"d", "a", "c"}));

    // A video listed twice ends at its later position; one standing twice moves as one.
    append("a");
    ASSERT_TRUE(db->updatePlaylistItemOrder("p", {"a", "c", "d", "a"}).ok());
    // The list numbers a 0, c 1, d 2 and then a 3. Each step updates both items of "a", so the
    // last number wins for the two of them.
    EXPECT_EQ(count("SELECT COUNT(*) FROM playlist_items WHERE videoId = 'a' AND sortOrder = 3"), 2);
    EXPECT_EQ(videosOf("p"), (std::vector<QString>{"c", "d", "a", "a"}));
}

TEST_F(PlaylistQueriesTest, PlaylistsAreListedBySortOrderAndDeletedWithTheirItemsOnly)
{
    ASSERT_TRUE(db->savePlaylist({"imported", "Talks", "Imported from YouTube", "PL123", 2, 300}).ok());
    ASSERT_TRUE(db->savePlaylist({"first", "Intro", std::nullopt, std::nullopt, -1, 200}).ok());
    EXPECT_EQ(count("SELECT COUNT(*) FROM playlists WHERE description IS NULL AND youtubePlaylistId IS NULL"), 2);
    auto all = db->fetchAllPlaylists();
    ASSERT_TRUE(all.ok());
    ASSERT_EQ(all->size(), 3u);
    EXPECT_EQ((*all)[0].id, "first");
    EXPECT_EQ((*all)[1].id, "p");
    EXPECT_EQ((*all)[2].id, "imported");
    EXPECT_FALSE((*all)[0].description.has_value());
    EXPECT_EQ((*all)[2].youtubePlaylistId, QStringLiteral("PL123"));

    append("a");
    append("b");
    auto deleted = db->deletePlaylist("p");
    ASSERT_TRUE(deleted.ok());
    EXPECT_TRUE(*deleted);
    // A second delete is no error either. It returns false because there was no row to delete.
    EXPECT_FALSE(*db->deletePlaylist("p"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM playlist_items"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM videos"), 4);

    // SQLite keeps text in an integer column if it cannot convert it, and reading such a row has
    // to fail.
    raw("UPDATE playlists SET sortOrder = 'top' WHERE id = 'first'");
    EXPECT_FALSE(db->fetchAllPlaylists().ok());
}

TEST_F(PlaylistQueriesTest, AppendingAnUnknownVideoOrToAnUnknownPlaylistAddsNothing)
{
    auto unknownVideo = db->addVideoToPlaylist("p", "missing");
    ASSERT_FALSE(unknownVideo.ok());
    // This is the extended result code, which tells a broken foreign key from other constraint
    // failures.
    EXPECT_EQ(unknownVideo.error().sqliteCode, SQLITE_CONSTRAINT_FOREIGNKEY);
    auto unknownPlaylist = db->addVideoToPlaylist("missing", "a");
    ASSERT_FALSE(unknownPlaylist.ok());
    EXPECT_EQ(unknownPlaylist.error().sqliteCode, SQLITE_CONSTRAINT_FOREIGNKEY);
    EXPECT_EQ(count("SELECT COUNT(*) FROM playlist_items"), 0);
}

} // namespace
} // namespace quillora
