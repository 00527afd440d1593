/*
 * Runs imports through the real playlist service against a local HTTP server, from the text in the
 * sheet to the rows in the database. The service gets the server's address and reads the key
 * through a callback. A test sets the items reply first, since the set-up answers only the
 * playlists request, then calls import(), which waits for the end, and checks the model, the
 * stored order or the requests the server received.
 */
#include "libraryfixture.h"

#include "library/librarymodel.h"
#include "support/localhttpserver.h"
#include "support/waitceiling.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

#include <nlohmann/json.hpp>

#include <optional>

namespace quillora {
namespace {

using nlohmann::json;
using test::HttpRequest;
using test::HttpResponse;

// The Data API's playlist-items answer: one item per (id, title), in that order.
QByteArray itemsAnswer(std::initializer_list<std::pair<const char *, const char *>> videos)
{
    // Made an array from the start, so that an empty list is sent as an empty items array; a
    // default json value would be written as null.
    json items = json::array();
    for (const auto &[id, title] : videos)
        items.push_back({{"snippet", {{"title", title}, {"resourceId", {{"kind", "youtube#video"}, {"videoId", id}}}}}});
    return QByteArray::fromStdString(json{{"kind", "youtube#playlistItemListResponse"}, {"items", items}}.dump());
}

// The page's import with the real playlist service against a local Data API.
class PlaylistImportServiceTest : public test::LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        server.setReply(QStringLiteral("/youtube/v3/playlists"),
                        HttpResponse::json(R"({"items":[{"snippet":{"title":"Linear Algebra"}}]})"));
        model = std::make_unique<LibraryModel>(*db);
        // The callback reads the member when it is called, so a test can change or remove the key
        // after the set-up.
        model->setPlaylistImporter(makePlaylistImporter(network, *db, [this] { return apiKey; },
                                                        QUrl(server.baseUrl())));
        model->loadLibrary();
    }
    void answerItems(QByteArray body)
    {
        server.setReply(QStringLiteral("/youtube/v3/playlistItems"), HttpResponse::json(std::move(body)));
    }
    // Runs one import from the sheet to its end.
    void import(const QString &text)
    {
        model->setShowYTImport(true);
        model->setYtPlaylistURL(text);
        model->startPlaylistImport();
        // Without a key the import ends before any request, so it may be over already.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isImporting(); }, test::waitCeiling()));
        // Holds for success and failure alike: the end of an import closes the sheet.
        EXPECT_FALSE(model->showYTImport());
    }
    std::int64_t videoCount() { return count("SELECT COUNT(*) FROM videos"); }

    // The server, the network manager and the key are declared before the model, so they outlive
    // the importer it holds.
    test::LocalHttpServer server;
    QNetworkAccessManager network;
    std::optional<QString> apiKey = QStringLiteral("test-key");
    std::unique_ptr<LibraryModel> model;
};

TEST_F(PlaylistImportServiceTest, AnImportedPlaylistIsListedWithItsVideosInReplyOrder)
{
    // The reply order is the reverse of both the id order and the title order, so a sort by either
    // would be noticed.
    answerItems(itemsAnswer({{"vidB", "Second lecture"}, {"vidA", "First lecture"}}));
    QSignalSpy failed(model.get(), &LibraryModel::playlistImportFailed);

    import(QStringLiteral("https://www.youtube.com/playlist?list=PLabcdefghijkl"));

    ASSERT_EQ(model->playlists().size(), 1u);
    const Playlist first = model->playlists()[0];
    EXPECT_EQ(first.name, QStringLiteral("Linear Algebra"));
    EXPECT_EQ(model->playlistSymbol(first.id), QStringLiteral("play.rectangle"));
    model->selectPlaylist(first.id);
    EXPECT_EQ(test::ids(model->displayedVideos()), (std::vector<QString>{"youtube:vidB", "youtube:vidA"}));
    EXPECT_EQ(failed.count(), 0);
    EXPECT_EQ(server.requestsTo(QStringLiteral("/youtube/v3/playlistItems")).at(0).queryItems().queryItemValue("key"),
              QStringLiteral("test-key"));

    import(QStringLiteral("PLabcdefghijkl"));
    ASSERT_EQ(model->playlists().size(), 2u) << "a second import is a second playlist";
    EXPECT_NE(model->playlists()[1].id, first.id);
    // Both playlists point to the same two video rows, as the ids are built from the service's own
    // video ids.
    EXPECT_EQ(videoCount(), 2) << "its videos are not stored twice";
    EXPECT_EQ(storedOrder(model->playlists()[1].id), (std::vector<QString>{"youtube:vidB", "youtube:vidA"}));
}

TEST_F(PlaylistImportServiceTest, APlaylistWithoutItemsIsImportedEmpty)
{
    // An empty items array is a valid answer and gives a playlist without videos. A reply that
    // lacks the items field counts as a failure, as the next test shows.
    answerItems(itemsAnswer({}));
    QSignalSpy failed(model.get(), &LibraryModel::playlistImportFailed);
    import(QStringLiteral("PLabcdefghijkl"));
    ASSERT_EQ(model->playlists().size(), 1u);
    EXPECT_TRUE(storedOrder(model->playlists()[0].id).empty());
    EXPECT_EQ(failed.count(), 0);
}

TEST_F(PlaylistImportServiceTest, NoKeyOrNoItemsAddsNothingAndRaisesTheAlert)
{
    const struct {
        const char *name;
        bool keyStored;
        QByteArray items;
    } cases[] = {
        {"no key stored", false, itemsAnswer({{"vidA", "First lecture"}})},
        {"a reply without items", true, R"({"kind":"youtube#playlistItemListResponse"})"},
    };
    // The cases share one database, so the second finds it empty only because the first stored
    // nothing.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        apiKey = c.keyStored ? std::optional(QStringLiteral("test-key")) : std::nullopt;
        answerItems(c.items);
        // A new spy for each case, so one alert is counted per import.
        QSignalSpy failed(model.get(), &LibraryModel::playlistImportFailed);
        import(QStringLiteral("PLabcdefghijkl"));
        EXPECT_TRUE(model->playlists().empty());
        EXPECT_EQ(videoCount(), 0);
        EXPECT_EQ(failed.count(), 1);
        EXPECT_TRUE(model->ytPlaylistURL().isEmpty());
    }
}

} // namespace
} // namespace quillora
