/*
 * Tests the library page as a user meets it: the real QML view runs in a shown window over a
 * planted database, and simulated clicks and keys drive it. Input reaches the view, the view calls
 * the model, and the model writes to the database or the fake player; the tests read back item
 * properties, stored rows and recorded calls. Menus and sheets open with animations, so a test
 * waits for their "opened" or "visible" property before going on. Database changes made behind the
 * model's back show up only after a reload, started by loadLibrary() or by the library change
 * signal.
 */
#include "fakeimporter.h"
#include "fakeplayer.h"
#include "libraryfixture.h"

#include "library/librarymodel.h"
#include "support/qmltesting.h"
#include "support/screenshot.h"
#include "support/waitceiling.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Pulls the statically linked QML modules into the test program, so that the imports in the QML
// text resolve. The macro declares a function at global scope and therefore has to stay outside
// the namespaces.
Q_IMPORT_QML_PLUGIN(Quillora_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Quillora_UiPlugin)

namespace quillora {
namespace {

// The library page in a window of its own over a small planted library, as the
// main window's sheet shows it.
class LibraryViewTest : public test::LibraryTest {
protected:
    // Planting comes before the window is created, so the page opens on a filled library. The
    // model and the events object must exist by then too, because the window receives both at its
    // creation.
    void SetUp() override
    {
        LibraryTest::SetUp();
        // The fourth argument is the length in seconds: 3125 is 52 * 60 + 5 and shows as 52:05.
        // The third video has length 0, which means unknown.
        planted("v1", "Linear algebra, lecture 1", 100, 3125, 900);
        planted("v2", "Eigenvalues explained", 200, 754, 800);
        planted("v3", "Recorded seminar.m4a", 300, 0, 700);
        makePlaylist("course", "Linear Algebra", 0);
        // The extra id marks a playlist that came from the video service and gives its row another
        // symbol. It gets no videos, so it also serves as the empty list.
        makePlaylist("talks", "Conference talks", 1, QStringLiteral("PLabcdefghijk"));
        append("course", "v1");
        append("course", "v2");
        model = std::make_unique<LibraryModel>(*db);
        model->setPlayer(&player);
        // A bare object with just the signal stands in for the application's event source; tests
        // emit it by name.
        events = test::createFromText(*engine, "import QtQml\nQtObject { signal quilloraLibraryDidChange() }");
        // Both properties are marked required, so creation fails unless they are handed over in
        // the map of initial values.
        window = test::createFromText(*engine, R"(
            import QtQuick
            import Quillora.Library
            Window {
                required property LibraryModel libraryModel
                required property QtObject events
                width: 800
                height: 520
                LibraryView {
                    objectName: "libraryView"
                    anchors.fill: parent
                    model: libraryModel
                    libraryEvents: events
                }
            }
        )",
                                      {{"libraryModel", QVariant::fromValue<QObject *>(model.get())},
                                       {"events", QVariant::fromValue(events.get())}});
        // A fatal failure in SetUp keeps the test body from running, so quickWindow() is not
        // reached with a null window.
        ASSERT_TRUE(window);
        ASSERT_TRUE(test::showAndWait(quickWindow()));
    }
    // Needs a window that SetUp has created, since the cast result is dereferenced unchecked.
    QQuickWindow &quickWindow() { return *qobject_cast<QQuickWindow *>(window.get()); }
    // Searches the visual tree too: delegates of repeaters and lists are not QObject
    // children of their view.
    static QQuickItem *findItem(QQuickItem *root, const QString &name)
    {
        // Depth first, the first match wins. Hidden items are found as well, so finding one says
        // nothing about its being visible. Null means the name is nowhere below the root.
        if (root->objectName() == name)
            return root;
        for (QQuickItem *child : root->childItems())
            if (QQuickItem *found = findItem(child, name))
                return found;
        return nullptr;
    }
    // A miss is recorded as a failure but null is still returned, and the test runs on. Use
    // findItem() directly where a plain yes or no is wanted.
    QQuickItem *item(const char *name)
    {
        QQuickItem *found = findItem(quickWindow().contentItem(), QString::fromUtf8(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    // For menus, sheets and alerts: popups are QObjects but not visual items, so the search of the
    // item tree does not find them.
    QObject *object(const char *name)
    {
        auto *found = window->findChild<QObject *>(QString::fromUtf8(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    void click(QQuickItem *target)
    {
        ASSERT_TRUE(target);
        // The click is sent to the window, not to the item, so it lands on whatever lies on top at
        // that point, as a real one would.
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(&quickWindow(), Qt::LeftButton, {}, centre.toPoint());
    }
    // Keys go to the window and from there to the item with the focus, so the field meant must
    // have the focus first.
    void type(const char *text)
    {
        for (const char *c = text; *c; ++c)
            QTest::keyClick(&quickWindow(), *c);
    }
    // Lets animations of menus and sheets end before a screenshot.
    static void settle() { QTest::qWait(200); }

    // The texts of the menu a right click on the row opened; a separator reads "".
    QStringList openedMenuEntries(const char *rowName)
    {
        QQuickItem *row = item(rowName);
        const QPointF centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
        QTest::mouseClick(&quickWindow(), Qt::RightButton, {}, centre.toPoint());
        // The list keeps the menu it opened in this property, so the menu need not be searched for
        // by name.
        auto *menu = item("videoRows")->property("openMenu").value<QObject *>();
        EXPECT_TRUE(menu);
        if (!menu)
            return {};
        EXPECT_TRUE(QTest::qWaitFor([&] { return menu->property("opened").toBool(); }, test::waitCeiling()));
        QStringList entries;
        for (int i = 0; i < menu->property("count").toInt(); ++i) {
            QQuickItem *entry = nullptr;
            // The menu is known here only as a QObject, so its method is called by name. A
            // separator has no "text" property; the invalid value turns into an empty string.
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, entry), Q_ARG(int, i));
            entries << (entry ? entry->property("text").toString() : QString());
        }
        return entries;
    }

    // The order matters for teardown, which runs from the bottom up: the window goes before the
    // events, the model and the engine its bindings use, and the player goes last because the
    // model points to it.
    test::FakePlayer player;
    std::unique_ptr<QQmlEngine> engine = test::makeQmlEngine();
    std::unique_ptr<LibraryModel> model;
    std::unique_ptr<QObject> events;
    std::unique_ptr<QObject> window;
};

TEST_F(LibraryViewTest, ThePageOpensOnAllVideosWithItsBadgeAndCount)
{
    EXPECT_EQ(item("headerTitle")->property("text").toString(), QStringLiteral("All Videos"));
    EXPECT_EQ(item("countLabel")->property("text").toString(), QStringLiteral("3 videos"));
    EXPECT_FALSE(item("sortButton")->isVisible());
    EXPECT_TRUE(item("exportButton")->isEnabled());
    // The badge sits inside the row as a QObject child, so findChild() reaches it without a walk
    // through the visual tree.
    EXPECT_EQ(item("allVideosRow")->findChild<QQuickItem *>("badge")->property("text").toString(),
              QStringLiteral("3"));
    // The second playlist has a video-service id and the first has none, hence the two symbols.
    EXPECT_EQ(item("playlistRow1")->property("symbol").toString(), QStringLiteral("play.rectangle"));
    EXPECT_EQ(item("playlistRow0")->property("symbol").toString(), QStringLiteral("music.note.list"));
    EXPECT_GE(item("libraryView")->width(), 650);
    settle();
    test::saveScreenshot(quickWindow(), QStringLiteral("library-all-videos"));
}

TEST_F(LibraryViewTest, APlaylistOffersTheSortMenuAndAnEmptyListNoExport)
{
    click(item("playlistRow0"));
    EXPECT_EQ(model->selectedPlaylistId(), QStringLiteral("course"));
    EXPECT_EQ(item("headerTitle")->property("text").toString(), QStringLiteral("Linear Algebra"));
    ASSERT_TRUE(item("sortButton")->isVisible());

    click(item("sortButton"));
    QObject *menu = object("sortMenu");
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("opened").toBool(); }, test::waitCeiling()));
    // The count takes in separators as well as entries.
    EXPECT_EQ(menu->property("count").toInt(), 7);
    settle();
    test::saveScreenshot(quickWindow(), QStringLiteral("library-playlist-sort-menu"));
    // Closed before the next click, because an open menu can take a press meant for the row
    // beneath.
    QMetaObject::invokeMethod(menu, "close");

    // This playlist has no videos, and with nothing to export the button goes dead.
    click(item("playlistRow1"));
    EXPECT_EQ(item("countLabel")->property("text").toString(), QStringLiteral("0 videos"));
    EXPECT_FALSE(item("exportButton")->isEnabled());
    click(item("recentRow"));
    EXPECT_FALSE(item("sortButton")->isVisible());
}

TEST_F(LibraryViewTest, TheLibraryChangeSignalReloadsThePage)
{
    // Written straight to the database, so neither the model nor the page knows of it until the
    // signal comes.
    planted("v4", "Imported from a pack", 400, 60, 1000);
    makePlaylist("packed", "Packed", 2);
    // The signal runs its handlers directly on this thread, so the reload is done when the call
    // returns and no wait is needed.
    QMetaObject::invokeMethod(events.get(), "quilloraLibraryDidChange");
    EXPECT_EQ(item("countLabel")->property("text").toString(), QStringLiteral("4 videos"));
    EXPECT_TRUE(findItem(quickWindow().contentItem(), QStringLiteral("playlistRow2")));
}

TEST_F(LibraryViewTest, TheRenameSheetOpensFilledAndRenamesOnReturn)
{
    model->beginRename("course");
    QObject *sheet = object("renameSheet");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->property("opened").toBool(); }, test::waitCeiling()));
    QQuickItem *field = item("renameField");
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("Linear Algebra"));
    EXPECT_TRUE(field->hasActiveFocus());
    settle();
    test::saveScreenshot(quickWindow(), QStringLiteral("library-rename-sheet"));

    // Selects the filled-in name, so that the typed spaces replace it and leave a blank name.
    QTest::keyClick(&quickWindow(), Qt::Key_A, Qt::ControlModifier);
    type("  ");
    EXPECT_FALSE(item("renameButton")->isEnabled());
    // The field now holds two spaces, "Algebra I" and one more space; the stored name is trimmed
    // at both ends.
    type("Algebra I ");
    QTest::keyClick(&quickWindow(), Qt::Key_Return);

    // Waits for "visible" to turn false, not "opened", so that the closing animation has ended as
    // well.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet->property("visible").toBool(); }, test::waitCeiling()));
    EXPECT_EQ(db->fetchAllPlaylists().valueOr({}).at(0).name, QStringLiteral("Algebra I"));
    EXPECT_EQ(item("playlistRow0")->property("text").toString(), QStringLiteral("Algebra I"));
}

TEST_F(LibraryViewTest, RowsMarkTheOpenVideoTheWatchedShareAndVideoServiceVideos)
{
    // Path and id are the same for a video-service record. Length and position are 0, and the last
    // number, 1000, is the opening time that puts it above the planted rows.
    Video service{"youtube:abcdefghijk", "youtube:abcdefghijk", "A video-service talk", 0, 0, 400, 1000, std::nullopt};
    ASSERT_TRUE(db->insertVideo(service).ok());
    // 1000 of 3125 seconds is a share of 0.32, enough to show the bar.
    ASSERT_TRUE(db->updateLastPosition(1000, "v1").ok());
    player.setCurrentVideo(db->fetchVideo("v2").valueOr({}));
    // The row and the position were written past the model, so it has to load again to show them.
    model->loadLibrary();

    // Rows run from the latest opened down: 1000, 900, 800, 700.
    QQuickItem *serviceRow = item("videoRow0");
    QQuickItem *watchedRow = item("videoRow1");
    QQuickItem *activeRow = item("videoRow2");
    EXPECT_EQ(serviceRow->findChild<QQuickItem *>("kindIcon")->property("name").toString(),
              QStringLiteral("play.rectangle.fill"));
    EXPECT_FALSE(serviceRow->findChild<QQuickItem *>("lengthLabel")->isVisible());
    EXPECT_TRUE(watchedRow->findChild<QQuickItem *>("watchedBar")->isVisible());
    EXPECT_EQ(watchedRow->findChild<QQuickItem *>("lengthLabel")->property("text").toString(), QStringLiteral("52:05"));
    EXPECT_FALSE(watchedRow->findChild<QQuickItem *>("activeMark")->isVisible());
    EXPECT_TRUE(activeRow->findChild<QQuickItem *>("activeMark")->isVisible());
    // This video is open but still at position 0, and a share of nothing draws no bar.
    EXPECT_FALSE(activeRow->findChild<QQuickItem *>("watchedBar")->isVisible());
    // ".m4a" is an audio extension, so the title keeps it.
    EXPECT_EQ(item("videoRow3")->findChild<QQuickItem *>("rowTitle")->property("text").toString(),
              QStringLiteral("Recorded seminar.m4a"));
    settle();
    test::saveScreenshot(quickWindow(), QStringLiteral("library-rows"));
}

TEST_F(LibraryViewTest, AClickOnARowOpensItsVideoAndClosesThePage)
{
    // The view is known here only as a QQuickItem, so its signal has to be named by text instead
    // of by a member pointer.
    QSignalSpy dismissed(item("libraryView"), SIGNAL(dismissRequested()));
    player.setCurrentVideo(db->fetchVideo("v1").valueOr({}));
    QQuickItem *row = item("videoRow0");
    // The row's empty middle takes the click too.
    QTest::mouseClick(&quickWindow(), Qt::LeftButton, {}, row->mapToScene(QPointF(row->width() - 40, 6)).toPoint());
    ASSERT_EQ(player.opened.size(), 1u);
    EXPECT_EQ(player.opened[0].id, QStringLiteral("v1"));
    EXPECT_EQ(dismissed.count(), 1);
}

TEST_F(LibraryViewTest, TheVideoMenuOffersWhatTheSelectionAllows)
{
    const QString exportEntry = QStringLiteral("Export as Quillora Pack…");
    // All Videos is selected, so there is no playlist to remove from, but two exist to add to.
    EXPECT_EQ(openedMenuEntries("videoRow0"), (QStringList{exportEntry, "", "Add to Playlist"}));
    settle();
    test::saveScreenshot(quickWindow(), QStringLiteral("library-video-menu"));
    QTest::keyClick(&quickWindow(), Qt::Key_Escape);

    click(item("playlistRow0"));
    EXPECT_EQ(openedMenuEntries("videoRow0"),
              (QStringList{exportEntry, "", "Add to Playlist", "Remove from Playlist"}));
    QTest::keyClick(&quickWindow(), Qt::Key_Escape);

    // Deleting the selected playlist ends that selection, and the Remove entry goes with it. With
    // no playlist left, the Add entry goes too, while the separator stays.
    model->deletePlaylist("course");
    model->deletePlaylist("talks");
    EXPECT_EQ(openedMenuEntries("videoRow0"), (QStringList{exportEntry, ""}));
}

TEST_F(LibraryViewTest, AnEmptyListInvitesADropAndLightsUpUnderADrag)
{
    click(item("playlistRow1"));
    QQuickItem *empty = item("emptyState");
    ASSERT_TRUE(empty->isVisible());
    EXPECT_FALSE(item("videoRows")->isVisible());
    // Sets the drag state on the model directly, so the view's reaction is tested without a
    // simulated drag.
    model->setIsDragOver(true);
    // Any opacity above 0 passes; the exact colour is left open.
    EXPECT_GT(empty->property("color").value<QColor>().alphaF(), 0);
    settle();
    test::saveScreenshot(quickWindow(), QStringLiteral("library-empty-drag"));
}

TEST_F(LibraryViewTest, TheNewPlaylistSheetCreatesOnlyANamedPlaylist)
{
    click(item("newPlaylistButton"));
    QObject *sheet = object("newPlaylistSheet");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->property("opened").toBool(); }, test::waitCeiling()));
    EXPECT_TRUE(item("newPlaylistField")->hasActiveFocus());
    type("   ");
    EXPECT_FALSE(item("createPlaylistButton")->isEnabled());
    // Return must respect the same rule as the disabled button: the sheet stays up and nothing is
    // stored.
    QTest::keyClick(&quickWindow(), Qt::Key_Return);
    EXPECT_TRUE(sheet->property("visible").toBool());
    EXPECT_EQ(db->fetchAllPlaylists().valueOr({}).size(), 2u);

    // The three spaces are still in the field, so the name typed so far is "   Reading ", stored
    // as "Reading".
    type("Reading ");
    settle();
    test::saveScreenshot(quickWindow(), QStringLiteral("library-new-playlist-sheet"));
    QTest::keyClick(&quickWindow(), Qt::Key_Return);

    EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet->property("visible").toBool(); }, test::waitCeiling()));
    const auto playlists = db->fetchAllPlaylists().valueOr({});
    ASSERT_EQ(playlists.size(), 3u);
    EXPECT_EQ(playlists[2].name, QStringLiteral("Reading"));
    EXPECT_TRUE(findItem(quickWindow().contentItem(), QStringLiteral("playlistRow2")));

    // Opening the sheet again must start from an empty field, not from the name just used.
    click(item("newPlaylistButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->property("opened").toBool(); }, test::waitCeiling()));
    EXPECT_TRUE(item("newPlaylistField")->property("text").toString().isEmpty());
    type("Draft");
    // Escape drops the draft: no fourth playlist, and the model's name is cleared for the next
    // opening.
    QTest::keyClick(&quickWindow(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet->property("visible").toBool(); }, test::waitCeiling()));
    EXPECT_EQ(db->fetchAllPlaylists().valueOr({}).size(), 3u);
    EXPECT_TRUE(model->newPlaylistName().isEmpty());
}

TEST_F(LibraryViewTest, TheImportSheetHintsAtBadInputShowsItsProgressAndAlertsOnFailure)
{
    test::FakeImporter fake;
    // The fake notes what is asked of it and answers when the test releases it, so the importing
    // state can be looked at for as long as needed.
    model->setPlaylistImporter(fake.importer());
    click(item("importPlaylistButton"));
    QObject *sheet = object("playlistImportSheet");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->property("opened").toBool(); }, test::waitCeiling()));
    EXPECT_FALSE(item("importButton")->isEnabled());
    EXPECT_FALSE(item("importHint")->isVisible());

    // Too short for a playlist id: the hint appears, and the importer is not called.
    type("PLshort");
    QTest::keyClick(&quickWindow(), Qt::Key_Return);
    EXPECT_TRUE(item("importHint")->isVisible());
    EXPECT_TRUE(fake.requested.empty());
    settle();
    test::saveScreenshot(quickWindow(), QStringLiteral("library-import-sheet-hint"));

    // Typed after the text already there, which makes "PLshortabcdefgh", long enough to be
    // accepted.
    type("abcdefgh");
    EXPECT_FALSE(item("importHint")->isVisible()) << "an edit hides the hint";
    QTest::keyClick(&quickWindow(), Qt::Key_Return);
    EXPECT_EQ(fake.requested, (std::vector<QString>{"PLshortabcdefgh"}));
    // The importer has not answered yet, so progress shows and a second import is blocked, while
    // Cancel stays usable.
    EXPECT_TRUE(item("importProgress")->isVisible());
    EXPECT_FALSE(item("importButton")->isEnabled());
    EXPECT_TRUE(item("cancelImportButton")->isEnabled());
    settle();
    test::saveScreenshot(quickWindow(), QStringLiteral("library-import-sheet-importing"));

    // An empty answer stands for a failed import. The sheet closes first, and then the alert
    // opens.
    fake.release(std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet->property("visible").toBool(); }, test::waitCeiling()));
    QObject *alert = object("playlistImportAlert");
    ASSERT_TRUE(QTest::qWaitFor([&] { return alert->property("opened").toBool(); }, test::waitCeiling()));
    settle();
    test::saveScreenshot(quickWindow(), QStringLiteral("library-import-failed-alert"));
}

} // namespace
} // namespace quillora
