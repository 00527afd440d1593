/*
 * Drives the toolbar's export button, its menu and Ctrl+E in a real window and checks what reaches
 * the fake exporters and dialogs. The fixture builds a MainWindowController over those fakes and
 * shows a MainToolbar bound to it. The tests open a file in the player model, which enables the
 * button, then send keys and clicks to the window and read the records kept in `fakes`. The menu
 * opens and closes through the event loop, so the tests wait for its `opened` or `visible`
 * property before the next step.
 */
#include "app/mainwindowcontroller.h"

#include "ai/brief/extractionpipeline.h"
#include "app/appevents.h"
#include "exportfakes.h"
#include "player/playerfixture.h"
#include "settings/searchableindex.h"
#include "settings/systemsearchindexer.h"
#include "support/qmltesting.h"
#include "support/screenshot.h"
#include "support/waitceiling.h"
#include "noopenfilepanel.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace quillora {
namespace {

using test::NoOpenFilePanel;

// The toolbar alone in a window, over a controller whose exports are fakes.
class ExportMenuViewTest : public test::PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        // The controller gets a bare database pointer, and the pipeline lambda captures `this`, so
        // the fixture has to outlive the controller.
        controller = std::make_unique<MainWindowController>(MainWindowCollaborators{
            .events = events,
            .viewModel = *model,
            .makePipeline =
                [this] {
                    // The provider list is empty, so a pipeline made here has no AI provider to
                    // ask.
                    return std::make_unique<ExtractionPipeline>(
                        [](ExtractionPipeline::Request) { return QList<AIProvider *>(); }, *db, searchIndexer, [] {});
                },
            .openPanel = std::make_unique<NoOpenFilePanel>(),
            .exporters = fakes.makeExporters(),
            .exportDialogs = fakes.makeDialogs(),
            .database = db.get(),
        });
        // `controller` is a required property, so it has to be handed over at creation; without it
        // the window would not be created.
        window = test::createFromText(*engine, R"(
import QtQuick
import QtQuick.Controls
import Quillora.App
ApplicationWindow {
    id: root
    required property MainWindowController controller
    width: 1200
    height: 360
    header: MainToolbar { controller: root.controller }
})",
                                      {{QStringLiteral("controller"), QVariant::fromValue(controller.get())}});
        // Checked first because quickWindow() dereferences the window without a test of its own.
        ASSERT_TRUE(window);
        ASSERT_TRUE(test::showAndWait(quickWindow()));
    }
    void TearDown() override
    {
        // The window goes first because its bindings read the controller, and the controller goes
        // before the base class tears down the model and the database it uses.
        window.reset();
        controller.reset();
        PlayerTest::TearDown();
    }

    QQuickWindow &quickWindow() { return *qobject_cast<QQuickWindow *>(window.get()); }
    QQuickItem *named(const char *name) { return test::findNamed<QQuickItem>(window.get(), QString::fromLatin1(name)); }

    // Declared before `window`, so it is destroyed after the objects it created.
    std::unique_ptr<QQmlEngine> engine = test::makeQmlEngine();
    AppEvents events;
    SearchableIndex index{home.path() + QStringLiteral("/system-search-index.json")};
    SystemSearchIndexer searchIndexer{index};
    test::ExportFakes fakes;
    std::unique_ptr<MainWindowController> controller;
    std::unique_ptr<QObject> window;
};

TEST_F(ExportMenuViewTest, TheMenuOffersTheEntriesOfAVideoWithATranscriptAndNoChat)
{
    QQuickItem *button = named("exportButton");
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->isEnabled()) << "nothing open";
    QTest::keyClick(&quickWindow(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(fakes.exporters->notesCalls.empty()) << "Ctrl+E does nothing without a video";

    model->openLocalFile(QUrl::fromLocalFile(makeFile(QStringLiteral("lecture.mp4"))));
    // The segment is stored under the video's id, so the file has to be open first; loadTranscript
    // then brings the row into the model.
    addSegment(model->currentVideo()->id, QStringLiteral("s1"), 0, QStringLiteral("Hello"));
    model->loadTranscript();
    EXPECT_TRUE(button->isEnabled());

    // Emitting the signal runs the button's handler without a mouse event.
    QMetaObject::invokeMethod(button, "clicked");
    auto *menu = test::findNamed<QObject>(window.get(), QStringLiteral("exportMenu"));
    ASSERT_TRUE(menu);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("opened").toBool(); }, test::waitCeiling()));
    struct Entry {
        QVariant text;
        bool enabled;
        bool visible;
    };
    // The order is the menu's own, and later steps pick entries by these indexes: 1 is Obsidian, 4
    // is Transcript. The divider has no `text` property, which reads as an invalid QVariant. The
    // hidden recording entry still counts, so seven are expected.
    const std::vector<Entry> expected{
        {QStringLiteral("Markdown (.md)"), true, true},
        {QStringLiteral("Obsidian (.md)"), true, true},
        {QStringLiteral("Anki Flashcards (.txt)"), true, true},
        {QVariant(), true, true}, // the divider
        {QStringLiteral("Transcript…"), true, true},
        {QStringLiteral("Chat…"), false, true},
        {QStringLiteral("Recording File…"), true, false},
    };
    // An assertion, because the loop indexes both the menu and the table by the same number.
    ASSERT_EQ(menu->property("count").toInt(), int(expected.size()));
    for (int i = 0; i < int(expected.size()); ++i) {
        SCOPED_TRACE(i);
        QQuickItem *item = test::menuItemAt(menu, i);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->property("text"), expected[i].text);
        EXPECT_EQ(item->isEnabled(), expected[i].enabled);
        EXPECT_EQ(item->isVisible(), expected[i].visible);
    }
    QTest::qWait(100);
    test::saveScreenshot(quickWindow(), QStringLiteral("toolbar-export-menu"));

    // The Transcript entry asks for its file.
    QQuickItem *transcript = test::menuItemAt(menu, 4);
    // The click goes to the centre of the entry, converted to the window's scene coordinates.
    QTest::mouseClick(&quickWindow(), Qt::LeftButton, Qt::KeyboardModifiers(),
                      transcript->mapToScene(QPointF(transcript->width() / 2, transcript->height() / 2)).toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fakes.panelCalls.empty(); }, test::waitCeiling()));
    // The suggested name drops the extension: "lecture.mp4" gives "lecture - Transcript".
    EXPECT_EQ(fakes.panelCalls[0].suggestedName, QStringLiteral("lecture - Transcript"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->property("opened").toBool(); }, test::waitCeiling()));

    // The press made before a video was open recorded nothing, so a count of 1 belongs to this
    // press alone.
    QTest::keyClick(&quickWindow(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(fakes.exporters->notesCalls.size(), 1u) << "Ctrl+E is the Markdown export";
}


TEST_F(ExportMenuViewTest, CtrlEWorksWithTheMenuNeverOpenedAndEntriesAskOnceTheMenuHasClosed)
{
    model->openLocalFile(QUrl::fromLocalFile(makeFile(QStringLiteral("lecture.mp4"))));
    addSegment(model->currentVideo()->id, QStringLiteral("s1"), 0, QStringLiteral("Hello"));
    model->loadTranscript();
    QTest::keyClick(&quickWindow(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(fakes.exporters->notesCalls.size(), 1u) << "the shortcut works with the menu closed";

    // A focused text field takes Ctrl+E for the end of its line; the export still wins.
    controller->setWindow(&quickWindow());
    controller->handleMainWindowAppear();
    auto field = test::createFromText(*engine, "import QtQuick.Controls\nTextField { y: 100; width: 300; text: \"notes\" }");
    auto *fieldItem = qobject_cast<QQuickItem *>(field.get());
    // This sets the visual parent only; `field` still owns the item, and resetting it below takes
    // the field out of the window before the menu is tested.
    fieldItem->setParentItem(quickWindow().contentItem());
    fieldItem->forceActiveFocus();
    QTest::keyClick(&quickWindow(), Qt::Key_E, Qt::ControlModifier);
    // The count goes from 1 to 2. A count of 3 would mean that the key was handled twice.
    EXPECT_EQ(fakes.exporters->notesCalls.size(), 2u) << "once, with a text field focused";
    EXPECT_EQ(fieldItem->property("text").toString(), QStringLiteral("notes"));
    field.reset();

    auto *menu = test::findNamed<QObject>(window.get(), QStringLiteral("exportMenu"));
    ASSERT_TRUE(menu);
    std::vector<bool> menuOpenWhenAsked;
    const auto asked = [&] { menuOpenWhenAsked.push_back(menu->property("opened").toBool()); };
    // The entries may ask through the file panel or through the text dialog, so both hooks share
    // one recorder, which notes whether the menu was open at that moment.
    fakes.whenPanelAsked = asked;
    fakes.textDialog->whenAsked = asked;
    for (int entry : {1, 4}) { // Obsidian, Transcript
        SCOPED_TRACE(entry);
        QMetaObject::invokeMethod(named("exportButton"), "clicked");
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("opened").toBool(); }, test::waitCeiling()));
        QQuickItem *item = test::menuItemAt(menu, entry);
        // Remembering the count makes the wait below end on this entry's own request: the first
        // round goes from 0 to 1, the second from 1 to 2.
        const size_t before = menuOpenWhenAsked.size();
        QTest::mouseClick(&quickWindow(), Qt::LeftButton, Qt::KeyboardModifiers(),
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        ASSERT_TRUE(QTest::qWaitFor([&] { return menuOpenWhenAsked.size() > before; }, test::waitCeiling()));
        EXPECT_FALSE(menuOpenWhenAsked.back()) << "the menu had closed before its dialog";
        // `opened` turns false as the closing starts, while `visible` stays true until it ends.
        // Waiting for the latter lets the next round open a fully closed menu.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }, test::waitCeiling()));
    }
}

TEST_F(ExportMenuViewTest, TheMenuIsAsWideAsItsWidestEntryAndItsKeys)
{
    model->openLocalFile(QUrl::fromLocalFile(makeFile(QStringLiteral("lecture.mp4"))));
    QMetaObject::invokeMethod(named("exportButton"), "clicked");
    auto *menu = test::findNamed<QObject>(window.get(), QStringLiteral("exportMenu"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("opened").toBool(); }, test::waitCeiling()));
    QQuickItem *markdown = test::menuItemAt(menu, 0);
    ASSERT_TRUE(markdown);
    QTest::qWait(100);
    // An entry narrower than its implicit width would have its text or its shortcut cut short.
    EXPECT_GE(markdown->width(), markdown->implicitWidth()) << "no entry is squeezed";
    test::saveScreenshot(quickWindow(), QStringLiteral("toolbar-export-menu-sized"));
}

} // namespace
} // namespace quillora
