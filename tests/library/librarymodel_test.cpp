/*
 * Drives the library page's model against a real database and checks what it shows and what it
 * stores. The fixture plants videos and playlists straight into the store, so the model sees them
 * only after loadLibrary(), which tests call again after each further change behind its back.
 * Selection then decides the header, the count text and the displayed videos. Checks on the
 * outcome go through the model's getters, through signal spies, or directly to the database where
 * the stored rows matter.
 */
#include "libraryfixture.h"

#include "library/librarymodel.h"
#include "library/playlistname.h"

#include <QFile>
#include <QSignalSpy>

namespace quillora {
namespace {

using Ids = std::vector<QString>;
using test::ids;

// A library of `count` videos v0…, v0 opened last (so listed first), and two
// playlists: "course" made by the user, "imported" from the video service.
class LibraryModelTest : public test::LibraryTest {
protected:
    void SetUp() override
    {
        // The base class goes first, since the planting below already needs db. The model comes
        // last and is left unloaded, so that a test can look at its state before the first load.
        LibraryTest::SetUp();
        plantLibrary(3);
        makePlaylist("course", "Course", 0);
        makePlaylist("imported", "Talks", 1, QStringLiteral("PLabcdefghijk"));
        append("course", "v1");
        append("imported", "v2");
        model = std::make_unique<LibraryModel>(*db);
    }
    // Brings the library up to count videos and adds only the missing ones: after 3, a call with
    // 12 plants v3 to v11. The opening time is 1000 - i, so a higher number was opened earlier and
    // is listed later; the creation time is the same throughout and cannot affect the order.
    void plantLibrary(int count)
    {
        for (int i = m_planted; i < count; ++i)
            planted(QStringLiteral("v%1").arg(i), QStringLiteral("Video %1").arg(i), 100, 60, 1000 - i);
        // Taking the larger value keeps a smaller count from lowering the mark, which would make a
        // later call insert the same ids again.
        m_planted = std::max(m_planted, count);
    }
    static Ids firstIds(int count)
    {
        Ids out;
        for (int i = 0; i < count; ++i)
            out.push_back(QStringLiteral("v%1").arg(i));
        return out;
    }
    Ids shown() const { return ids(model->displayedVideos()); }

    std::unique_ptr<LibraryModel> model;

private:
    int m_planted = 0;
};

TEST_F(LibraryModelTest, ANewPageShowsTheWholeLibraryMostRecentlyOpenedFirst)
{
    // Nothing selected is an empty optional, and it stands for the whole library.
    EXPECT_FALSE(model->selectedPlaylistId().has_value());
    EXPECT_FALSE(model->showNewPlaylist() || model->showYTImport() || model->isImporting() ||
                 model->showExportSheet() || model->isDragOver() || model->showRenamePlaylist());
    EXPECT_TRUE(model->newPlaylistName().isEmpty());
    EXPECT_TRUE(model->ytPlaylistURL().isEmpty());

    model->loadLibrary();

    EXPECT_EQ(model->headerTitle(), QStringLiteral("All Videos"));
    EXPECT_EQ(shown(), firstIds(3));
    EXPECT_EQ(model->allVideosCount(), 3);
    EXPECT_EQ(model->countText(), QStringLiteral("3 videos"));
    ASSERT_EQ(model->playlists().size(), 2u);
    EXPECT_EQ(model->playlists()[0].id, QStringLiteral("course"));
    // The two playlists differ in their YouTube id: "course" has none, "imported" has one.
    EXPECT_EQ(model->playlistSymbol("course"), QStringLiteral("music.note.list"));
    EXPECT_EQ(model->playlistSymbol("imported"), QStringLiteral("play.rectangle"));
}

TEST_F(LibraryModelTest, RecentShowsAtMostTenInTheOrderOfAllVideos)
{
    model->loadLibrary();
    model->selectPlaylist(LibraryModel::recentSelectionKey);
    EXPECT_EQ(shown(), firstIds(3));

    plantLibrary(12);
    // The reload keeps the Recent selection, so the new videos show up there without selecting it
    // again.
    model->loadLibrary();
    EXPECT_EQ(shown(), firstIds(10));
    EXPECT_EQ(model->allVideosCount(), 12);
    // The count text follows the displayed list, 10 here, while the badge count above covers the
    // whole library, 12.
    EXPECT_EQ(model->countText(), QStringLiteral("10 videos"));
    // An empty id leads back to All Videos.
    model->selectPlaylist("");
    EXPECT_EQ(shown(), firstIds(12));
}

TEST_F(LibraryModelTest, TheHeaderNamesTheSelection)
{
    struct Case {
        QString selection;
        QString title;
        bool isPlaylist;
        Ids videos;
    };
    // An id without a stored playlist, "gone", still counts as a playlist selection: it shows no
    // videos and the fallback title "Playlist".
    const Case cases[] = {
        {"", "All Videos", false, firstIds(3)},
        {"__recent", "Recent", false, firstIds(3)},
        {"course", "Course", true, {"v1"}},
        {"gone", "Playlist", true, {}},
    };
    model->loadLibrary();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.selection.toStdString());
        model->selectPlaylist(c.selection);
        EXPECT_EQ(model->headerTitle(), c.title);
        EXPECT_EQ(model->isPlaylistSelected(), c.isPlaylist);
        EXPECT_EQ(shown(), c.videos);
        // Only exactly one video takes the singular; the empty playlist reads "0 videos".
        EXPECT_EQ(model->countText(), c.videos.size() == 1 ? QStringLiteral("1 video")
                                                          : QStringLiteral("%1 videos").arg(c.videos.size()));
    }
}

TEST_F(LibraryModelTest, DeletingThePlaylistSelectsAllVideosAndDeletingAnotherKeepsTheSelection)
{
    model->loadLibrary();
    model->selectPlaylist("imported");
    model->deletePlaylist("course");
    EXPECT_EQ(model->selectedPlaylistId(), QStringLiteral("imported"));
    EXPECT_EQ(shown(), (Ids{"v2"}));
    EXPECT_EQ(model->playlists().size(), 1u);
    // The playlist's items go with it; the videos themselves stay, as the last check of this test
    // shows.
    EXPECT_EQ(count("SELECT COUNT(*) FROM playlist_items WHERE playlistId = 'course'"), 0);

    model->deletePlaylist("imported");
    EXPECT_FALSE(model->selectedPlaylistId().has_value());
    EXPECT_EQ(model->headerTitle(), QStringLiteral("All Videos"));
    EXPECT_EQ(shown(), firstIds(3));
    EXPECT_TRUE(model->playlists().empty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM playlist_items"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM videos"), 3);
}

TEST_F(LibraryModelTest, ExportOffersTheShownVideosWithTheHeaderAsName)
{
    QSignalSpy sheets(model.get(), &LibraryModel::exportSheetRequested);
    QSignalSpy packs(model.get(), &LibraryModel::playlistPackExportRequested);
    makePlaylist("empty", "Empty", 2);
    model->loadLibrary();
    model->selectPlaylist("empty");
    model->requestExportSheet();
    // With no videos on show, the request is dropped without a signal.
    EXPECT_TRUE(sheets.isEmpty());

    for (const QString &selection : {QStringLiteral("course"), QStringLiteral("__recent")}) {
        model->selectPlaylist(selection);
        model->requestExportSheet();
        ASSERT_FALSE(sheets.isEmpty());
        // Taking the signal out of the spy empties it, so the check above proves a new signal in
        // the second round as well.
        const auto args = sheets.takeLast();
        EXPECT_EQ(ids(args.at(0).value<std::vector<Video>>()), shown());
        EXPECT_EQ(args.at(1).toString(), model->headerTitle());
    }

    // The playlist is named by the argument, not by the selection, which is still Recent at this
    // point.
    model->requestPlaylistPackExport("imported");
    ASSERT_EQ(packs.size(), 1);
    EXPECT_EQ(packs.first(), (QVariantList{QStringLiteral("imported"), QStringLiteral("Talks")}));
}

TEST_F(LibraryModelTest, AReloadRefreshesPlaylistsBadgeAndListAtOnce)
{
    model->loadLibrary();
    model->selectPlaylist("course");
    // Created after the first load, so it counts only the signal from the reload.
    QSignalSpy badge(model.get(), &LibraryModel::allVideosChanged);

    // What a pack import does behind the page's back.
    planted("new", "From a pack", 100, 10, 5000);
    makePlaylist("packed", "Packed", 3);
    append("course", "new");
    model->loadLibrary();

    EXPECT_EQ(badge.size(), 1);
    EXPECT_EQ(model->allVideosCount(), 4);
    EXPECT_EQ(model->playlists().size(), 3u);
    // The new video was opened last, at 5000, yet comes second: a playlist keeps the order in
    // which videos were added, unlike All Videos.
    EXPECT_EQ(shown(), (Ids{"v1", "new"}));
}

TEST_F(LibraryModelTest, AnUnreadableDatabaseGivesEmptyListsAndTheFallbackTitle)
{
    model->loadLibrary();
    model->selectPlaylist("course");
    ASSERT_FALSE(shown().empty());

    QFile file(home.path() + QStringLiteral("/quillora.sqlite"));
    // ReadWrite opens the file without truncating it, so the write below replaces only the first
    // 4096 bytes, which include the SQLite header.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_EQ(file.write(QByteArray(4096, 'x')), 4096);
    file.close();
    // Makes sure the damage has taken effect before the model is asked to cope with it.
    ASSERT_FALSE(db->fetchAllVideos().ok());

    model->loadLibrary();
    EXPECT_TRUE(model->playlists().empty());
    EXPECT_EQ(model->allVideosCount(), 0);
    EXPECT_TRUE(shown().empty());
    // "course" is still selected, but its name can no longer be found, so the title falls back as
    // it does for an unknown id.
    EXPECT_EQ(model->headerTitle(), QStringLiteral("Playlist"));
    model->deletePlaylist("course");
    // The selection is cleared even though the database cannot be read.
    EXPECT_FALSE(model->selectedPlaylistId().has_value());
}

TEST(PlaylistName, OnlyHorizontalWhiteSpaceIsTrimmed)
{
    struct Case {
        const char *typed;
        const char *trimmed;
    };
    // Tabs, em spaces and ideographic spaces go from the ends, but a line break stays even when it
    // is the whole name. White space inside the name is left alone.
    const Case cases[] = {
        {"  Course  ", "Course"},
        {"\tLinear\u00a0algebra\u2003", "Linear\u00a0algebra"},
        {" \u3000\t", ""},
        {"\n", "\n"},
        {" a\nb ", "a\nb"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(trimmedPlaylistName(QString::fromUtf8(c.typed)), QString::fromUtf8(c.trimmed)) << c.typed;
}

TEST_F(LibraryModelTest, RenameStoresTheTrimmedNameOnTheSameRow)
{
    model->loadLibrary();
    model->selectPlaylist("imported");
    model->beginRename("imported");
    EXPECT_TRUE(model->showRenamePlaylist());
    EXPECT_EQ(model->renamePlaylistName(), QStringLiteral("Talks"));

    // A tabless mix of ordinary and em spaces trims to nothing, so canRename() is false, and
    // commitRename() neither stores a name nor closes the sheet.
    model->setRenamePlaylistName(QStringLiteral(" \u2003 "));
    EXPECT_FALSE(model->canRename());
    model->commitRename();
    EXPECT_TRUE(model->showRenamePlaylist());
    // Index 1 is "imported", which has sort order 1 after "course" with 0.
    EXPECT_EQ(db->fetchAllPlaylists().valueOr({}).at(1).name, QStringLiteral("Talks"));

    model->setRenamePlaylistName(QStringLiteral("  Conference talks\t"));
    EXPECT_TRUE(model->canRename());
    model->commitRename();

    EXPECT_FALSE(model->showRenamePlaylist());
    EXPECT_EQ(model->headerTitle(), QStringLiteral("Conference talks"));
    const auto stored = db->fetchAllPlaylists().valueOr({});
    // A failed read becomes an empty list through valueOr, and this check stops the test before
    // the list is indexed.
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].id, QStringLiteral("imported"));
    EXPECT_EQ(stored[1].name, QStringLiteral("Conference talks"));
    // The remaining checks show that the rename changed the name alone: the YouTube id, the sort
    // order and the videos are as planted.
    EXPECT_EQ(stored[1].youtubePlaylistId, QStringLiteral("PLabcdefghijk"));
    EXPECT_EQ(stored[1].sortOrder, 1);
    EXPECT_EQ(storedOrder("imported"), (Ids{"v2"}));
}

} // namespace
} // namespace quillora
