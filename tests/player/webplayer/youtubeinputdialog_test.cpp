/*
 * Drives the dialog that takes a YouTube video or playlist, from the text typed to what the player
 * model then has open. The importer given to the dialog creates a promise per call, so a test
 * decides when an import ends and with what. A video opens directly on submit; a playlist opens
 * only once finishImport() has supplied a result and the events have been drained.
 */
#include "player/videoidentity.h"
#include "player/webplayer/youtubeinputdialogmodel.h"
#include "player/playerfixture.h"

#include <QCoroFuture>
#include <QPromise>

namespace quillora {
namespace {

using Import = QPromise<std::optional<Playlist>>;

// The shared pointer is taken by value so that the coroutine keeps the promise alive while
// suspended. result() needs a stored result, so an import must get one, if only nullopt, before it
// is finished.
QCoro::Task<std::optional<Playlist>> awaitImport(std::shared_ptr<Import> import)
{
    const QFuture<std::optional<Playlist>> done = import->future();
    co_await done;
    co_return done.result();
}

// The dialog over a real player model and store; each import waits for the test to
// finish it.
class YouTubeInputDialogTest : public test::PlayerTest {
protected:
    // The base class must set up model and db first, as the dialog is built over them. The dialog
    // starts shown, so a test can see it close.
    void SetUp() override
    {
        PlayerTest::SetUp();
        dialog = std::make_unique<YouTubeInputDialogModel>(*model, *db, [this](QString playlistId) {
            importedIds << playlistId;
            auto import = std::make_shared<Import>();
            import->start();
            imports.push_back(import);
            return awaitImport(import);
        });
        dialog->setShowYouTubeInput(true);
    }

    // Imports still open are finished with nullopt and the events drained while the dialog exists,
    // so that no coroutine is left waiting when the dialog goes and the base fixture is torn down.
    void TearDown() override
    {
        for (const auto &import : imports) {
            if (!import->future().isFinished()) {
                import->addResult(std::nullopt);
                import->finish();
            }
        }
        drainEvents();
        dialog.reset();
        PlayerTest::TearDown();
    }

    // Ends the newest import; at least one must have been submitted. The result goes in before
    // finish(), because a finished promise takes no more, and draining lets the waiting dialog
    // carry on.
    void finishImport(std::optional<Playlist> playlist)
    {
        imports.back()->addResult(playlist);
        imports.back()->finish();
        drainEvents();
    }

    // A playlist as the service stores it: its videos in order.
    Playlist storedPlaylist(const QStringList &videoIds)
    {
        Playlist playlist{QStringLiteral("list-1"), QStringLiteral("Course"), QStringLiteral("Imported from YouTube"),
                          QStringLiteral("PLcourse1234"), 0, 1};
        EXPECT_TRUE(db->savePlaylist(playlist).ok());
        for (const QString &id : videoIds) {
            const QString path = youtubeRecordPath(id);
            // The record path serves as both id and path, so first000001 is stored as
            // youtube:first000001.
            EXPECT_TRUE(db->insertVideo(Video{path, path, id, 0, 0, 1, 1, std::nullopt}).ok());
            EXPECT_TRUE(db->addVideoToPlaylist(playlist.id, path).ok());
        }
        return playlist;
    }

    std::unique_ptr<YouTubeInputDialogModel> dialog;
    std::vector<std::shared_ptr<Import>> imports;
    QStringList importedIds;
};

TEST_F(YouTubeInputDialogTest, TheInputChoosesBetweenVideoAndPlaylist)
{
    struct Case {
        const char *input;
        bool valid;
        bool playlist;
    };
    // Where an address names both a video and a list, the list decides. Surrounding spaces are
    // ignored, and PLshort passes as neither kind.
    const Case cases[] = {
        {"dQw4w9WgXcQ", true, false},
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ", true, false},
        {"https://youtu.be/dQw4w9WgXcQ", true, false},
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&list=PLabcdefghijk", true, true},
        {"https://www.youtube.com/playlist?list=PLabcdefghijk", true, true},
        {"  PLabcdefghijk  ", true, true},
        {"PLshort", false, false},
        {"not a video", false, false},
        {"", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input);
        dialog->setYoutubeURLInput(QString::fromUtf8(c.input));
        EXPECT_EQ(dialog->isYouTubeInputValid(), c.valid);
        EXPECT_EQ(dialog->isPlaylistInput(), c.playlist);
    }
}

TEST_F(YouTubeInputDialogTest, AVideoOpensAndTheDialogCloses)
{
    dialog->setYoutubeURLInput(QStringLiteral("dQw4w9WgXcQ"));
    dialog->submitYouTubeInput();
    ASSERT_TRUE(model->currentVideo().has_value());
    EXPECT_EQ(model->currentVideo()->title, QStringLiteral("YouTube: dQw4w9WgXcQ"));
    EXPECT_TRUE(model->videoSource().isYouTube());
    EXPECT_FALSE(dialog->showYouTubeInput());
    EXPECT_EQ(dialog->youtubeURLInput(), QString());
}

TEST_F(YouTubeInputDialogTest, InputNeitherParserTakesLeavesTheDialogAsItIs)
{
    dialog->setYoutubeURLInput(QStringLiteral("not a video"));
    dialog->submitYouTubeInput();
    EXPECT_TRUE(dialog->showYouTubeInput());
    EXPECT_EQ(dialog->youtubeURLInput(), QStringLiteral("not a video"));
    EXPECT_FALSE(model->currentVideo().has_value());
    EXPECT_TRUE(importedIds.isEmpty());
}

TEST_F(YouTubeInputDialogTest, APlaylistWinsOverItsVideoAndItsFirstVideoOpens)
{
    dialog->setYoutubeURLInput(QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ&list=PLcourse1234"));
    dialog->submitYouTubeInput();
    // The importer has already run inside submitYouTubeInput(), with the list's id and not the
    // video's; no events are processed before this check.
    EXPECT_EQ(importedIds, QStringList{QStringLiteral("PLcourse1234")});
    EXPECT_TRUE(dialog->isImportingPlaylist());
    EXPECT_FALSE(model->currentVideo().has_value());

    // A second Return while the import runs does nothing; the text may still change.
    dialog->submitYouTubeInput();
    dialog->setYoutubeURLInput(QStringLiteral("edited meanwhile"));
    EXPECT_EQ(importedIds.size(), 1);

    // The text edited meanwhile has no say: the stored list's first video opens and the field is
    // cleared.
    finishImport(storedPlaylist({QStringLiteral("first000001"), QStringLiteral("second00002")}));
    EXPECT_FALSE(dialog->isImportingPlaylist());
    EXPECT_FALSE(dialog->showYouTubeInput());
    EXPECT_EQ(dialog->youtubeURLInput(), QString());
    ASSERT_TRUE(model->currentVideo().has_value());
    EXPECT_EQ(model->currentVideo()->id, QStringLiteral("youtube:first000001"));
    EXPECT_TRUE(model->hasPlaylist());
}

TEST_F(YouTubeInputDialogTest, AFailedImportClosesQuietlyAndLeavesTheOpenItem)
{
    dialog->setYoutubeURLInput(QStringLiteral("dQw4w9WgXcQ"));
    dialog->submitYouTubeInput();
    // Opening the video closed the dialog, so it is shown again for the playlist.
    dialog->setShowYouTubeInput(true);
    dialog->setYoutubeURLInput(QStringLiteral("PLabcdefghijk"));
    dialog->submitYouTubeInput();
    finishImport(std::nullopt);
    EXPECT_FALSE(dialog->isImportingPlaylist());
    EXPECT_FALSE(dialog->showYouTubeInput());
    EXPECT_EQ(dialog->youtubeURLInput(), QString());
    ASSERT_TRUE(model->currentVideo().has_value());
    EXPECT_EQ(model->currentVideo()->id, QStringLiteral("youtube:dQw4w9WgXcQ"));
}

TEST_F(YouTubeInputDialogTest, AnEmptyImportedPlaylistOpensNothing)
{
    dialog->setYoutubeURLInput(QStringLiteral("PLabcdefghijk"));
    dialog->submitYouTubeInput();
    // An empty list is a successful import, unlike nullopt, but it has no first video to open; the
    // dialog closes all the same.
    finishImport(storedPlaylist({}));
    EXPECT_FALSE(dialog->showYouTubeInput());
    EXPECT_FALSE(model->currentVideo().has_value());
}

TEST_F(YouTubeInputDialogTest, CancelClearsTheTextAndCloses)
{
    dialog->setYoutubeURLInput(QStringLiteral("dQw4w9WgXcQ"));
    dialog->cancel();
    EXPECT_FALSE(dialog->showYouTubeInput());
    EXPECT_EQ(dialog->youtubeURLInput(), QString());
    EXPECT_FALSE(model->currentVideo().has_value());
}

} // namespace
} // namespace quillora
