/*
 * Drives the import sheet of LibraryModel through its states with a fake importer that holds an
 * import until the test releases it. A test opens the sheet, sets the text and starts the import;
 * the model passes the playlist id to the fake, and finishImport supplies the result and lets the
 * event loop deliver it. The fake and the database belong to the fixture, so an import can end
 * after its model is gone and a later model can find the stored playlist.
 */
#include "fakeimporter.h"
#include "libraryfixture.h"

#include "library/librarymodel.h"
#include "support/waitceiling.h"

#include <QSignalSpy>
#include <QTest>

namespace quillora {
namespace {

// The import sheet's state over a real library, with an importer that waits for the test.
class PlaylistImportTest : public test::LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        model = makeModel();
    }
    std::unique_ptr<LibraryModel> makeModel()
    {
        auto made = std::make_unique<LibraryModel>(*db);
        made->setPlaylistImporter(fake.importer());
        made->loadLibrary();
        return made;
    }
    // What the service stores for a successful import.
    Playlist storedPlaylist(const QString &name)
    {
        Playlist playlist{"imported-" + name, name, QStringLiteral("Imported from YouTube"),
                          QStringLiteral("PLabcdefghijkl"), 0, 100};
        EXPECT_TRUE(db->savePlaylist(playlist).ok());
        return playlist;
    }
    // Lets the suspended import give back `playlist` and waits until its page has seen the end.
    void finishImport(std::optional<Playlist> playlist)
    {
        // Read before the release, so that an import which ends inside release() still counts as a
        // new finish.
        const int before = fake.finished;
        fake.release(std::move(playlist));
        ASSERT_TRUE(QTest::qWaitFor([&] { return fake.finished > before; }, test::waitCeiling()));
        // Handles events still queued when the counter moved, before the caller checks the model.
        QCoreApplication::processEvents();
    }
    // Combines two flags of the model, sheet shown and import running. ImportingUnseen is a
    // running import whose sheet has been closed.
    enum class State { Closed, Editing, Importing, ImportingUnseen };
    State state() const
    {
        if (model->showYTImport())
            return model->isImporting() ? State::Importing : State::Editing;
        return model->isImporting() ? State::ImportingUnseen : State::Closed;
    }

    // Declared before the model and so destroyed after it, because the model holds an importer
    // taken from this object.
    test::FakeImporter fake;
    std::unique_ptr<LibraryModel> model;
};

TEST_F(PlaylistImportTest, TheSheetGoesThroughEveryStateOfAnImport)
{
    EXPECT_EQ(state(), State::Closed);
    model->setShowYTImport(true);
    EXPECT_EQ(state(), State::Editing);
    EXPECT_FALSE(model->canImport()) << "an empty field";
    model->setYtPlaylistURL("PLabcdefghijkl");
    model->cancelPlaylistImport();
    EXPECT_EQ(state(), State::Closed);
    EXPECT_TRUE(model->ytPlaylistURL().isEmpty());

    model->setShowYTImport(true);
    model->setYtPlaylistURL("https://www.youtube.com/playlist?list=PLabcdefghijkl");
    model->startPlaylistImport();
    EXPECT_EQ(state(), State::Importing);
    EXPECT_EQ(fake.requested, (std::vector<QString>{"PLabcdefghijkl"}));
    EXPECT_FALSE(model->canImport());

    // Cancelling a running import only hides the sheet and clears the field. The import goes on,
    // and opening the sheet again shows it as Importing.
    model->cancelPlaylistImport();
    EXPECT_EQ(state(), State::ImportingUnseen);
    EXPECT_TRUE(model->ytPlaylistURL().isEmpty());

    model->setShowYTImport(true);
    EXPECT_EQ(state(), State::Importing);
    model->setYtPlaylistURL("PLanotherplaylist");
    EXPECT_FALSE(model->canImport()) << "one import at a time";
    model->startPlaylistImport();
    EXPECT_EQ(fake.requested.size(), 1u);

    QSignalSpy failed(model.get(), &LibraryModel::playlistImportFailed);
    // The argument is evaluated first, so the playlist is already in the database when the import
    // ends and the model reloads.
    finishImport(storedPlaylist("Lectures"));
    EXPECT_EQ(state(), State::Closed);
    EXPECT_TRUE(model->ytPlaylistURL().isEmpty());
    ASSERT_EQ(model->playlists().size(), 1u) << "the library reloads";
    EXPECT_EQ(model->playlistSymbol(model->playlists()[0].id), QStringLiteral("play.rectangle"));
    EXPECT_EQ(failed.count(), 0) << "a stored playlist is never a failure";
}

TEST_F(PlaylistImportTest, OnlyAPlaylistAddressOrIdStartsAnImport)
{
    // An id needs more than the PL prefix: PLabcdefghijk with 13 characters starts an import,
    // PLshort with 7 does not. A watch address that names no list is refused as well.
    const struct {
        const char *text;
        const char *playlistId; // nullptr: no import, the hint shows
    } cases[] = {
        {"https://www.youtube.com/playlist?list=PLabcdefghijkl", "PLabcdefghijkl"},
        {"PLabcdefghijk", "PLabcdefghijk"},
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ", nullptr},
        {"PLshort", nullptr},
        {"   ", nullptr},
    };
    for (const auto &c : cases) {
        // A new page for each case, so that no text or hint is left over from the one before.
        auto page = makeModel();
        page->setShowYTImport(true);
        page->setYtPlaylistURL(QString::fromUtf8(c.text));
        // canImport only asks whether the field is filled. Whether the text names a playlist is
        // decided by startPlaylistImport.
        EXPECT_TRUE(page->canImport()) << c.text << ": a filled field, spaces included";
        fake.requested.clear();
        page->startPlaylistImport();
        if (c.playlistId) {
            EXPECT_EQ(fake.requested, (std::vector<QString>{QString::fromUtf8(c.playlistId)})) << c.text;
            EXPECT_FALSE(page->showImportHint()) << c.text;
            // Ends the suspended import before the page goes out of scope, as the next case uses
            // the same fake.
            finishImport(std::nullopt);
            EXPECT_FALSE(page->isImporting()) << c.text;
        } else {
            EXPECT_TRUE(fake.requested.empty()) << c.text;
            EXPECT_TRUE(page->showImportHint()) << c.text;
            EXPECT_FALSE(page->isImporting()) << c.text;
            EXPECT_EQ(page->ytPlaylistURL(), QString::fromUtf8(c.text)) << "the text stays";
            EXPECT_TRUE(page->showYTImport());
        }
    }
}

TEST_F(PlaylistImportTest, TheHintGoesWithAnEditOrTheSheet)
{
    model->setShowYTImport(true);
    model->setYtPlaylistURL("not a playlist");
    model->startPlaylistImport();
    ASSERT_TRUE(model->showImportHint());
    EXPECT_EQ(model->importHint(), QStringLiteral("That isn't a YouTube playlist address or ID."));
    // The new text is no playlist either, so it is the edit itself that removes the hint.
    model->setYtPlaylistURL("not a playlist!");
    EXPECT_FALSE(model->showImportHint());

    model->startPlaylistImport();
    ASSERT_TRUE(model->showImportHint());
    model->cancelPlaylistImport();
    EXPECT_FALSE(model->showImportHint());
}

TEST_F(PlaylistImportTest, AnImportWithoutAPlaylistClosesTheSheetAndRaisesTheAlert)
{
    QSignalSpy failed(model.get(), &LibraryModel::playlistImportFailed);
    model->setShowYTImport(true);
    model->setYtPlaylistURL("PLabcdefghijkl");
    model->startPlaylistImport();
    finishImport(std::nullopt);

    EXPECT_EQ(state(), State::Closed);
    EXPECT_TRUE(model->playlists().empty());
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed[0][0].toString(), QStringLiteral("Couldn\u2019t import playlist"));
    EXPECT_TRUE(failed[0][1].toString().startsWith(QStringLiteral("Quillora couldn\u2019t read that playlist")));
}

TEST_F(PlaylistImportTest, AnImportOutlivesItsPageAndTheNextPageListsIt)
{
    model->setShowYTImport(true);
    model->setYtPlaylistURL("PLabcdefghijkl");
    model->startPlaylistImport();
    // The page goes while its import is suspended, so the release below resumes an import that has
    // no page to report to.
    model.reset();

    finishImport(storedPlaylist("Seminar"));

    auto next = makeModel();
    ASSERT_EQ(next->playlists().size(), 1u);
    EXPECT_EQ(next->playlists()[0].name, QStringLiteral("Seminar"));
    EXPECT_FALSE(next->isImporting()) << "a new page starts with no import";
}

} // namespace
} // namespace quillora
