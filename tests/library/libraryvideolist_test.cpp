/*
 * Drives the library page's model without any QML and checks what it shows, what it stores and
 * what it passes on. Calls go into the model as the page would make them; the results are read
 * from the model's displayed list, from the database behind it, and from the fake player or signal
 * spies. Comparing the displayed list with the stored order tells apart a change that was saved,
 * one that was reloaded, and one that was refused. The selection decides much of this: an empty
 * key is All Videos, a special key is Recent, and other keys are playlist ids.
 */
#include "fakeplayer.h"
#include "libraryfixture.h"

#include "library/librarymodel.h"
#include "player/videoidentity.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QUrl>

namespace quillora {
namespace {

using Ids = std::vector<QString>;
using test::ids;

// A library of three videos, a playlist "course" holding v0 and v1, and a page
// model over it that hands videos to a fake player.
class LibraryVideoListTest : public test::LibraryTest {
protected:
    // The base SetUp comes first because the planting helpers and the model need its database.
    // Loading comes last, so that the model sees the planted rows. The falling last numbers, 900
    // to 700, match the order v0, v1, v2 in which the videos are listed.
    void SetUp() override
    {
        LibraryTest::SetUp();
        planted("v0", "Video 0", 100, 60, 900);
        planted("v1", "Video 1", 100, 60, 800);
        planted("v2", "Video 2", 100, 60, 700);
        makePlaylist("course", "Course", 0);
        append("course", "v0");
        append("course", "v1");
        model = std::make_unique<LibraryModel>(*db);
        model->setPlayer(&player);
        model->loadLibrary();
    }
    // A real file in the home folder, as a file URL.
    QUrl mediaFile(const QString &name)
    {
        // The file is created empty, so its name is all that can tell its kind.
        const QString path = home.path() + QStringLiteral("/") + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return QUrl::fromLocalFile(path);
    }
    Ids shown() const { return ids(model->displayedVideos()); }
    // Reads the database, not the model, so it also sees changes the page has not reloaded. A
    // failed fetch reads as an empty list and shows up as a wrong size.
    Ids libraryIds() { return ids(db->fetchAllVideos().valueOr({})); }

    // Declared before the model, which holds a pointer to it: members are destroyed in reverse
    // order, so the player outlives the model.
    test::FakePlayer player;
    std::unique_ptr<LibraryModel> model;
};

TEST_F(LibraryVideoListTest, AClickHandsTheRowsRecordToThePlayerAndClosesThePage)
{
    QSignalSpy dismissed(model.get(), &LibraryModel::dismissRequested);
    // The clicked video is already the player's current one; the click must still hand it over
    // once and ask for the page to close.
    player.setCurrentVideo(model->displayedVideos()[1]);

    model->openVideo(1);

    ASSERT_EQ(player.opened.size(), 1u);
    EXPECT_EQ(player.opened[0].id, QStringLiteral("v1"));
    EXPECT_EQ(player.opened[0].filePath, QStringLiteral("/media/v1.mp4"));
    EXPECT_EQ(dismissed.count(), 1);
}

TEST_F(LibraryVideoListTest, DroppedFilesAreAddedByTheirKindAndSelection)
{
    QDir(home.path()).mkdir(QStringLiteral("Folder"));
    const QUrl lecture = mediaFile(QStringLiteral("Lecture.MP4"));
    const QUrl song = mediaFile(QStringLiteral("song.flac"));
    const QUrl subtitles = mediaFile(QStringLiteral("Lecture.srt"));
    const QUrl folder = QUrl::fromLocalFile(home.path() + QStringLiteral("/Folder"));
    const QUrl web(QStringLiteral("https://example.invalid/talk.mp4"));
    // Taken before the drop and compared with >=, since the clock may move on by a second during
    // the call.
    const std::int64_t before = QDateTime::currentSecsSinceEpoch();

    // One drop mixes what is taken with what is skipped: a subtitle file, a folder and a web
    // address add nothing. Three planted videos plus two files make five. The capital ".MP4" must
    // count as well.
    model->addDroppedFiles({subtitles, lecture, folder, web, song});

    // A failed fetch and a missing row both end up empty here, so the assertion has to come before
    // the record is read.
    const auto stored = db->fetchVideo(localVideoIdentity(lecture.toLocalFile()).id).valueOr({});
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->id, lecture.toString(QUrl::FullyEncoded));
    EXPECT_EQ(stored->filePath, lecture.toLocalFile());
    // The stored title keeps its extension, and the length starts at 0 because the drop does not
    // measure it.
    EXPECT_EQ(stored->title, QStringLiteral("Lecture.MP4"));
    EXPECT_EQ(stored->durationSeconds, 0);
    EXPECT_EQ(stored->lastPositionSeconds, 0);
    EXPECT_GE(stored->createdAt, before);
    EXPECT_EQ(stored->openedAt, stored->createdAt);
    EXPECT_FALSE(stored->bookmark);
    EXPECT_EQ(libraryIds().size(), 5u) << "only the video and the audio file are added";
    EXPECT_EQ(model->allVideosCount(), 5) << "the page reloads after the drop";
    EXPECT_TRUE(storedOrder("course") == (Ids{"v0", "v1"})) << "All Videos adds to the library only";

    model->selectPlaylist(LibraryModel::recentSelectionKey);
    model->addDroppedFiles({mediaFile(QStringLiteral("other.mkv"))});
    EXPECT_EQ(libraryIds().size(), 6u);
    EXPECT_TRUE(storedOrder("course") == (Ids{"v0", "v1"})) << "Recent adds to the library only";
}

TEST_F(LibraryVideoListTest, AFileAlreadyStoredKeepsItsRowAndIsAppendedAgain)
{
    const QUrl lecture = mediaFile(QStringLiteral("lecture.mp4"));
    model->selectPlaylist(QStringLiteral("course"));
    model->addDroppedFiles({lecture});
    const QString id = localVideoIdentity(lecture.toLocalFile()).id;
    // A position other than the initial 0 reveals whether the second drop overwrites the row.
    ASSERT_TRUE(db->updateLastPosition(42, id).ok());

    model->addDroppedFiles({lecture});

    EXPECT_EQ(libraryIds().size(), 4u);
    EXPECT_EQ(db->fetchVideo(id).valueOr({})->lastPositionSeconds, 42) << "the stored row stays as it was";
    // The library gains one row for the file, 3 + 1 = 4, while the playlist gains one entry per
    // drop.
    EXPECT_TRUE(storedOrder("course") == (Ids{"v0", "v1", id, id}));
    EXPECT_TRUE(shown() == (Ids{"v0", "v1", id, id}));
}

TEST_F(LibraryVideoListTest, AddingTwiceListsTheVideoTwiceAndRemovingTakesBoth)
{
    EXPECT_TRUE(model->hasPlaylists());
    // The entry is written to the database while All Videos is selected; the second v1 appears
    // once selecting the playlist loads it.
    model->addVideoToPlaylist(QStringLiteral("course"), QStringLiteral("v1"));
    EXPECT_TRUE(shown() == (Ids{"v0", "v1", "v2"})) << "nothing is reloaded";

    model->selectPlaylist(QStringLiteral("course"));
    EXPECT_TRUE(shown() == (Ids{"v0", "v1", "v1"}));
    // Removal goes by video id, not by row, so one call takes out both entries.
    model->removeVideoFromPlaylist(QStringLiteral("v1"));
    EXPECT_TRUE(shown() == (Ids{"v0"}));
    EXPECT_EQ(libraryIds().size(), 3u) << "the video stays in the library";
}

TEST_F(LibraryVideoListTest, RemovingNeedsASelectedPlaylist)
{
    // Tried first with All Videos selected, then with Recent: neither names a playlist to remove
    // from.
    model->removeVideoFromPlaylist(QStringLiteral("v0"));
    model->selectPlaylist(LibraryModel::recentSelectionKey);
    model->removeVideoFromPlaylist(QStringLiteral("v0"));
    EXPECT_TRUE(storedOrder("course") == (Ids{"v0", "v1"}));
}

TEST_F(LibraryVideoListTest, ADragReordersAPlaylistAndTheStoredOrderReadsBackTheSame)
{
    append("course", "v2");
    model->selectPlaylist(QStringLiteral("course"));

    // Row 2 goes in front of row 0, which turns v0, v1, v2 into v2, v0, v1.
    model->moveVideos({2}, 0);

    EXPECT_TRUE(shown() == (Ids{"v2", "v0", "v1"}));
    EXPECT_TRUE(storedOrder("course") == shown());
    // Leaving the playlist and coming back makes the model load the order again, so the last check
    // does not rest on the list it had rearranged in memory.
    model->selectPlaylist(QString());
    model->selectPlaylist(QStringLiteral("course"));
    EXPECT_TRUE(shown() == (Ids{"v2", "v0", "v1"}));
}

TEST_F(LibraryVideoListTest, ADragInAllVideosOrRecentChangesNothing)
{
    for (const QString &selection : {QString(), LibraryModel::recentSelectionKey}) {
        model->selectPlaylist(selection);
        // The target 3 lies just past the last of three rows, so the move would change the order
        // if it were carried out.
        model->moveVideos({0}, 3);
        EXPECT_TRUE(shown() == (Ids{"v0", "v1", "v2"})) << selection.toStdString();
    }
    EXPECT_TRUE(storedOrder("course") == (Ids{"v0", "v1"}));
}

TEST_F(LibraryVideoListTest, ANewPlaylistNeedsANameBeyondHorizontalSpace)
{
    model->setShowNewPlaylist(true);
    // A space, a tab and a no-break space together still count as no name.
    model->setNewPlaylistName(QStringLiteral(" \t\u00A0 "));
    EXPECT_FALSE(model->canCreatePlaylist());
    // Called although canCreatePlaylist() is false: the call itself has to refuse, not just the
    // button.
    model->createPlaylist();
    EXPECT_EQ(db->fetchAllPlaylists().valueOr({}).size(), 1u);
    EXPECT_TRUE(model->showNewPlaylist()) << "the sheet stays open";

    model->setNewPlaylistName(QStringLiteral("  Reading list\t"));
    EXPECT_TRUE(model->canCreatePlaylist());
    const std::int64_t before = QDateTime::currentSecsSinceEpoch();
    model->createPlaylist();

    const auto playlists = db->fetchAllPlaylists().valueOr({});
    ASSERT_EQ(playlists.size(), 2u);
    // Space at both ends is trimmed before storing. The sort order is 1 because one playlist
    // existed already.
    EXPECT_EQ(playlists[1].name, QStringLiteral("Reading list"));
    EXPECT_EQ(playlists[1].sortOrder, 1);
    EXPECT_GE(playlists[1].createdAt, before);
    EXPECT_FALSE(playlists[1].youtubePlaylistId);
    EXPECT_FALSE(model->showNewPlaylist());
    EXPECT_TRUE(model->newPlaylistName().isEmpty());
    EXPECT_EQ(model->playlists().size(), 2u) << "the page reloads";
}

TEST_F(LibraryVideoListTest, ANewPlaylistAfterADeleteMayShareASortOrder)
{
    makePlaylist("second", "Second", 1);
    makePlaylist("third", "Third", 2);
    model->loadLibrary();
    // Two playlists remain, with orders 1 and 2. The new one takes the number of playlists, 2, as
    // its order, not the highest order plus one, and so shares it with "third".
    model->deletePlaylist(QStringLiteral("course"));

    model->setNewPlaylistName(QStringLiteral("Fourth"));
    model->createPlaylist();

    const auto playlists = db->fetchAllPlaylists().valueOr({});
    ASSERT_EQ(playlists.size(), 3u);
    std::vector<std::int64_t> orders;
    for (const Playlist &p : playlists)
        orders.push_back(p.sortOrder);
    EXPECT_EQ(orders, (std::vector<std::int64_t>{1, 2, 2}));
}

TEST_F(LibraryVideoListTest, AVideosPackExportCarriesItsIdAndTitle)
{
    QSignalSpy requested(model.get(), &LibraryModel::videosPackExportRequested);
    // The argument is a row of the displayed list. The signal carries a list of ids even for a
    // single video, followed by that video's title.
    model->requestVideoPackExport(2);
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested[0][0].toStringList(), QStringList{QStringLiteral("v2")});
    EXPECT_EQ(requested[0][1].toString(), QStringLiteral("Video 2"));
}

} // namespace
} // namespace quillora
