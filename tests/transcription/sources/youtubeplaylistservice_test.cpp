/*
 * Tests the import of a video playlist through a local copy of the Data API and a real database in
 * a temporary home. An import reads the stored key, asks for one page of items, then for the
 * playlist's title, and writes a playlist with its videos. The tests look at both ends, the
 * queries the server recorded and the rows the database holds afterwards. A missing key or a
 * failed items request must leave no rows, while a failed title request only costs the name.
 */
#include "transcription/sources/youtubeplaylistservice.h"
#include "awaittask.h"
#include "store/appdatabase.h"
#include "store/recordstamps.h"
#include "store/video.h"
#include "support/localhttpserver.h"
#include "support/temphome.h"

#include <QNetworkAccessManager>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <mutex>

namespace quillora {
namespace {

using nlohmann::json;
using test::HttpRequest;
using test::HttpResponse;

const QString kItemsPath = QStringLiteral("/youtube/v3/playlistItems");
const QString kTitlePath = QStringLiteral("/youtube/v3/playlists");

// A `list` parameter is taken decoded and whatever its value, so "RD%2Bx" gives "RD+x". Text
// without one counts as a bare id only if it starts with "PL" and is long enough: eleven
// characters pass and ten do not. A bare id is returned whole, so "PLwhole?text=1&also=2" keeps
// its question mark. Blanks and line ends around an address are dropped.
TEST(ExtractPlaylistIdTest, RecognisesAddressesAndBareIds)
{
    const struct {
        const char *input;
        std::optional<QString> expected;
    } cases[] = {
        {"  https://www.youtube.com/playlist?list=PLabc123\n", QStringLiteral("PLabc123")},
        {"https://www.youtube.com/watch?v=x&list=anything-at-all&index=2", QStringLiteral("anything-at-all")},
        {"https://youtu.be/x?list=RD%2Bx", QStringLiteral("RD+x")},
        {"PL123456789", QStringLiteral("PL123456789")},
        {"PL12345678", std::nullopt},
        {"OLAK5uy_k123456789", std::nullopt},
        {"https://www.youtube.com/watch?v=abc", std::nullopt},
        {"PLwhole?text=1&also=2", QStringLiteral("PLwhole?text=1&also=2")},
        {"PLnovalue?list", QStringLiteral("PLnovalue?list")},
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(YouTubePlaylistService::extractPlaylistId(QString::fromUtf8(c.input)), c.expected);
    }
}

// The Data API as it answers: pages of at most `maxResults` (5 when not asked) with a
// next-page token, over a playlist of `videoCount` videos.
json itemsPage(int videoCount, int maxResults)
{
    // Holds the smaller of the two counts: 120 videos with a maximum of 50 give "Lecture 1" to
    // "Lecture 50" at positions 0 to 49. Titles and ids count from 1, positions from 0.
    json items = json::array();
    for (int i = 1; i <= std::min(videoCount, maxResults); ++i) {
        items.push_back({{"kind", "youtube#playlistItem"},
                         {"snippet",
                          {{"title", "Lecture " + std::to_string(i)},
                           {"position", i - 1},
                           {"resourceId", {{"kind", "youtube#video"}, {"videoId", "vid" + std::to_string(i)}}}}}});
    }
    json page{{"kind", "youtube#playlistItemListResponse"},
              {"items", items},
              {"pageInfo", {{"totalResults", videoCount}, {"resultsPerPage", maxResults}}}};
    // The token appears only if videos are left over, so its presence tells the caller that the
    // list was cut.
    if (videoCount > maxResults)
        page["nextPageToken"] = "EAAaBlBUOkNESQ";
    return page;
}

// The dash in the title is not ASCII, so the stored name also shows that the answer is read as
// UTF-8.
const QByteArray kTitleAnswer = R"({"items":[{"snippet":{"title":"Linear Algebra — Full Course"}}]})";
// A well-formed JSON answer that has no `items`, unlike a broken or empty body.
const QByteArray kKeyError =
    R"({"error":{"code":400,"message":"API key not valid. Please pass a valid API key.","status":"INVALID_ARGUMENT"}})";

// Each test gets its own database file and server. The database and the network manager are handed
// to the services made here, so they must outlive every import.
class YouTubePlaylistServiceTest : public test::TempHomeTest {
protected:
    // A normal world: a stored key and a 120-video playlist on the local Data API.
    void SetUp() override
    {
        auto opened = AppDatabase::open(home.path() + QStringLiteral("/library.sqlite"));
        ASSERT_TRUE(opened.ok()) << opened.error().message.toStdString();
        database = std::move(opened.value());
        // Answers by exact path. Five items come back when no `maxResults` is sent, so a service
        // that forgot to ask for more would import 5 videos and fail the count of 50.
        server.setHandler([](const HttpRequest &request) {
            if (request.path == kItemsPath) {
                const QString max = request.queryItems().queryItemValue(QStringLiteral("maxResults"));
                return HttpResponse::json(QByteArray::fromStdString(itemsPage(120, max.isEmpty() ? 5 : max.toInt()).dump()));
            }
            if (request.path == kTitlePath)
                return HttpResponse::json(kTitleAnswer);
            return HttpResponse::notFound();
        });
    }

    // The key is read through a callback on the fixture's field, so a test can change `storedKey`
    // at any time before it imports.
    YouTubePlaylistService service()
    {
        return YouTubePlaylistService(network, *database, [this] { return storedKey; }, QUrl(server.baseUrl()));
    }

    // The service is a named local that lives until the wait is over, because the running import
    // still uses it. An empty result means that nothing was imported.
    std::optional<Playlist> import(const QString &id = QStringLiteral("PLlinalg"))
    {
        auto s = service();
        return test::awaitTaskWithin(s.importPlaylist(id)).value();
    }

    // A failed read comes back as an empty list, so a test that expects rows fails on its size
    // check.
    std::vector<Playlist> playlists() { return database->fetchAllPlaylists().valueOr({}); }
    std::vector<Video> videosOf(const QString &playlistId) { return database->fetchPlaylistVideos(playlistId).valueOr({}); }

    // Empty and unset differ: without a value no request is sent, while an empty string is sent as
    // the key.
    std::optional<QString> storedKey = QStringLiteral("AIzaTestKey");
    test::LocalHttpServer server;
    QNetworkAccessManager network;
    std::unique_ptr<AppDatabase> database;
};

TEST_F(YouTubePlaylistServiceTest, ALongPlaylistImportsItsFirstFiftyVideosInOrder)
{
    // The clock is read on both sides of the import, so the creation time can be checked as a
    // range without knowing the exact second.
    const std::int64_t before = nowSeconds();
    const auto playlist = import();
    const std::int64_t after = nowSeconds();
    ASSERT_TRUE(playlist.has_value());

    const std::vector<Playlist> stored = playlists();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].id, playlist->id);
    // The record id is 36 characters long with its letters in upper case, a form that other rows
    // may refer to.
    EXPECT_EQ(stored[0].id.size(), 36);
    EXPECT_EQ(stored[0].id, stored[0].id.toUpper());
    EXPECT_EQ(stored[0].name, QStringLiteral("Linear Algebra — Full Course"));
    EXPECT_EQ(stored[0].description, QStringLiteral("Imported from YouTube"));
    EXPECT_EQ(stored[0].youtubePlaylistId, QStringLiteral("PLlinalg"));
    EXPECT_EQ(stored[0].sortOrder, 0);
    EXPECT_GE(stored[0].createdAt, before);
    EXPECT_LE(stored[0].createdAt, after);

    const std::vector<Video> videos = videosOf(playlist->id);
    ASSERT_EQ(videos.size(), 50u);
    // Every video is stored under "youtube:" plus its service id, which also stands in as the file
    // path. The length and position start at 0, and all fifty rows share the playlist's creation
    // time.
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE(i);
        const QString id = QStringLiteral("youtube:vid%1").arg(i + 1);
        EXPECT_EQ(videos[i].id, id);
        EXPECT_EQ(videos[i].filePath, id);
        EXPECT_EQ(videos[i].title, QStringLiteral("Lecture %1").arg(i + 1));
        EXPECT_EQ(videos[i].durationSeconds, 0);
        EXPECT_EQ(videos[i].lastPositionSeconds, 0);
        EXPECT_EQ(videos[i].createdAt, stored[0].createdAt);
        EXPECT_EQ(videos[i].openedAt, stored[0].createdAt);
        EXPECT_FALSE(videos[i].bookmark.has_value());
    }
    // One page only: no page token was asked for.
    ASSERT_EQ(server.requestsTo(kItemsPath).size(), 1);
    EXPECT_FALSE(server.requestsTo(kItemsPath)[0].queryItems().hasQueryItem(QStringLiteral("pageToken")));
}

TEST_F(YouTubePlaylistServiceTest, IdAndKeyArePercentEncodedQueryValues)
{
    // Sent as they are, the "&" in the key or the id would add parameters, "+" could be read as a
    // space, and "#" would end the query. In the id, "&maxResults=1" would compete with the 50 the
    // service asks for.
    storedKey = QStringLiteral("k/ey&part=x+1");
    ASSERT_TRUE(import(QStringLiteral("PLa+b&maxResults=1#c")).has_value());
    const auto items = server.requestsTo(kItemsPath);
    const auto titles = server.requestsTo(kTitlePath);
    ASSERT_EQ(items.size(), 1);
    ASSERT_EQ(titles.size(), 1);
    EXPECT_EQ(items[0].query, QStringLiteral("part=snippet&maxResults=50&playlistId=PLa%2Bb%26maxResults%3D1%23c"
                                             "&key=k%2Fey%26part%3Dx%2B1"));
    EXPECT_EQ(titles[0].query, QStringLiteral("part=snippet&id=PLa%2Bb%26maxResults%3D1%23c&key=k%2Fey%26part%3Dx%2B1"));
}

TEST_F(YouTubePlaylistServiceTest, NoKeyMeansNoRequestAndNoRows)
{
    storedKey.reset();
    EXPECT_FALSE(import().has_value());
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_TRUE(playlists().empty());
}

TEST_F(YouTubePlaylistServiceTest, AnAnswerWithoutItemsWritesNothing)
{
    // An empty key still counts as a key, so the request goes out and ends in "&key=". The refusal
    // then stops the import before the title is asked for.
    storedKey = QString();
    server.setReply(kItemsPath, HttpResponse::json(kKeyError, 400));
    EXPECT_FALSE(import().has_value());
    ASSERT_EQ(server.requestsTo(kItemsPath).size(), 1);
    EXPECT_TRUE(server.requestsTo(kItemsPath)[0].query.endsWith(QStringLiteral("&key=")));
    EXPECT_EQ(server.requestsTo(kTitlePath).size(), 0);
    EXPECT_TRUE(playlists().empty());
    EXPECT_TRUE(database->fetchAllVideos().valueOr({}).empty());
}

TEST_F(YouTubePlaylistServiceTest, AFailedTitleRequestNamesThePlaylistGenerically)
{
    // Four ways to have no usable title: a 404, a body that is not JSON, an empty list, and a
    // title that is a number. The items still come from the fixture's handler, so each import
    // succeeds under the fallback name.
    const HttpResponse answers[] = {HttpResponse::notFound(), HttpResponse::ok("<html>"), HttpResponse::json(R"({"items":[]})"),
                                    HttpResponse::json(R"({"items":[{"snippet":{"title":7}}]})")};
    for (const HttpResponse &answer : answers) {
        server.setReply(kTitlePath, answer);
        const auto playlist = import();
        ASSERT_TRUE(playlist.has_value());
        EXPECT_EQ(playlist->name, QStringLiteral("YouTube Playlist"));
    }
}

TEST_F(YouTubePlaylistServiceTest, MalformedEntriesAreSkippedAndRepeatsKeepTheirPlaces)
{
    // Six entries, of which three are dropped: no resource, an id that is a number, and no title.
    // The rest give a, b, a, so the playlist has three places over two video rows.
    server.setReply(kItemsPath, HttpResponse::json(R"({"items":[
        {"snippet":{"title":"One","resourceId":{"videoId":"a"}}},
        {"snippet":{"title":"No resource"}},
        {"snippet":{"title":"Id not text","resourceId":{"videoId":5}}},
        {"snippet":{"resourceId":{"videoId":"untitled"}}},
        {"snippet":{"title":"Two","resourceId":{"videoId":"b"}}},
        {"snippet":{"title":"One again","resourceId":{"videoId":"a"}}}]})"));
    const auto playlist = import();
    ASSERT_TRUE(playlist.has_value());
    const std::vector<Video> videos = videosOf(playlist->id);
    ASSERT_EQ(videos.size(), 3u);
    EXPECT_EQ(videos[0].id, QStringLiteral("youtube:a"));
    EXPECT_EQ(videos[1].id, QStringLiteral("youtube:b"));
    EXPECT_EQ(videos[2].id, QStringLiteral("youtube:a"));
    // The repeated video is one library row, with the title of its first listing.
    EXPECT_EQ(database->fetchAllVideos().valueOr({}).size(), 2u);
    EXPECT_EQ(videos[2].title, QStringLiteral("One"));
}

TEST_F(YouTubePlaylistServiceTest, ImportingAgainMakesASecondPlaylistOverTheSameRows)
{
    const auto first = import();
    ASSERT_TRUE(first.has_value());
    // The same video now comes with a new title. The row from the first import is kept as it was,
    // so the second playlist shows "Lecture 1" and the library stays at 50 videos.
    server.setReply(kItemsPath, HttpResponse::json(R"({"items":[{"snippet":{"title":"Renamed","resourceId":{"videoId":"vid1"}}}]})"));
    const auto second = import();
    ASSERT_TRUE(second.has_value());

    EXPECT_NE(first->id, second->id);
    EXPECT_EQ(second->youtubePlaylistId, first->youtubePlaylistId);
    EXPECT_EQ(second->sortOrder, 1);
    const std::vector<Video> videos = videosOf(second->id);
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_EQ(videos[0].title, QStringLiteral("Lecture 1"));
    EXPECT_EQ(database->fetchAllVideos().valueOr({}).size(), 50u);
}

TEST_F(YouTubePlaylistServiceTest, TheNewPlaylistSortsAfterTheExistingOnes)
{
    // The three playlists take the sort orders 0, 1 and 2, so the import must get 3 and come last
    // in the stored list.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(database->savePlaylist(Playlist{newRecordId(), QStringLiteral("Mine %1").arg(i), std::nullopt,
                                                    std::nullopt, i, nowSeconds()}).ok());
    const auto playlist = import();
    ASSERT_TRUE(playlist.has_value());
    EXPECT_EQ(playlist->sortOrder, 3);
    EXPECT_EQ(playlists().back().id, playlist->id);
}

// Qt takes the message handler as a plain function pointer, so the lambda below cannot capture and
// has to write to globals. The lock is there because Qt may call the handler from any thread.
std::mutex gMessagesMutex;
QStringList gMessages;

TEST_F(YouTubePlaylistServiceTest, TheKeyAppearsInNoMessage)
{
    storedKey = QStringLiteral("SECRET-KEY-12345");
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
        std::lock_guard lock(gMessagesMutex);
        gMessages << text;
    });
    // Two different failures run while messages are collected: a refusal with a JSON body, then a
    // connection that ends after 20 bytes. Both requests carry the key in their address.
    server.setReply(kItemsPath, HttpResponse::json(kKeyError, 403));
    EXPECT_FALSE(import().has_value());
    HttpResponse dropped = HttpResponse::json(QByteArray::fromStdString(itemsPage(120, 50).dump()));
    dropped.dropAfterBodyBytes = 20;
    server.setReply(kItemsPath, dropped);
    EXPECT_FALSE(import().has_value());
    // The old handler goes back before the messages are read. The checks since the install are
    // EXPECT ones, which carry on after a failure, so they do not skip this line.
    qInstallMessageHandler(previous);

    std::lock_guard lock(gMessagesMutex);
    for (const QString &message : gMessages)
        EXPECT_FALSE(message.contains(QStringLiteral("SECRET-KEY"))) << message.toStdString();
    EXPECT_TRUE(playlists().empty());
}

} // namespace
} // namespace quillora
