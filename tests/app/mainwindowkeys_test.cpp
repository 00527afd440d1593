/*
 * Checks which key presses act on the player, first as a bare decision and then in real windows.
 * The table test hands decideKeyAction a press and a context and compares the action it returns.
 * The fixture tests put a controller over a model with fake players, connect it to a QML window
 * through setWindow or as a QML property, and send keys with QTest. They read the outcome from the
 * model, from the controller and from the seeks the fake player recorded. SetUp leaves a local
 * file open, because the keys do nothing without one.
 */
#include "app/appevents.h"
#include "app/mainwindowcontroller.h"
#include "app/mainwindowkeydecision.h"
#include "app/mainwindowkeyhandler.h"
#include "player/playerfixture.h"
#include "support/qmltesting.h"
#include "support/waitceiling.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quillora {
namespace {

using Kind = KeyAction::Kind;

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
// The capture action needs these three modifiers held together; the rows below show that dropping
// one or adding Shift stops it.
constexpr Qt::KeyboardModifiers kChord = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
// Lock states travel as bits of the native modifier word, the fourth member of KeyPress, because
// Qt::KeyboardModifiers has no flag for Caps Lock or Num Lock.
constexpr quint32 kCapsLock = 0x02;
constexpr quint32 kNumLock = 0x10;

// An expected action of {} is a default KeyAction, which here means that the key is left to
// whoever has the focus. The near misses matter as much as the hits, since a key taken by mistake
// would never reach a text field or a shortcut.
TEST(MainWindowKeys, OneTableDecidesEveryKey)
{
    struct Case {
        const char *what;
        // Native key code, Qt key, Qt modifiers, native modifiers. The code stands for the
        // position on the keyboard and wins over the Qt key: code 54 with Key_J still toggles
        // captions. With code 0 the Qt key decides, so Key_M still mutes.
        KeyPress press;
        // Video open, note field focused, text focus, position in seconds, length in seconds. A
        // length of 0 means that it is not known yet.
        KeyContext context;
        // seekTo counts only for Seek. From 30 s, Left gives 30 - 5 = 25 and Shift+Left gives 29.
        // From 3 s, 3 - 5 would be -2 and becomes 0. From 98 s of 100, Right stops at 100, but
        // with length 0 there is no upper limit and 12 + 5 gives 17.
        KeyAction action;
    };
    const KeyContext open{true, false, false, 30, 100};
    const KeyContext nothingOpen{false, false, false, 30, 100};
    // The note field is a text field too, so both flags are set: letters go to the text while
    // Return saves.
    const KeyContext noteField{true, true, true, 30, 100};
    const KeyContext typing{true, false, true, 30, 100};
    const Case cases[] = {
        // No open video: nothing acts.
        {"Space, nothing open", {65, Qt::Key_Space, kNone, 0}, nothingOpen, {}},
        {"capture chord, nothing open", {39, Qt::Key_S, kChord, 0}, nothingOpen, {}},
        {"Return in the note field, nothing open", {36, Qt::Key_Return, kNone, 0}, {false, true, true, 0, 0}, {}},
        // Single keys, read by position on the keyboard.
        {"C", {54, Qt::Key_C, kNone, 0}, open, {Kind::ToggleCaptions}},
        {"T", {28, Qt::Key_T, kNone, 0}, open, {Kind::ToggleTheaterMode}},
        {"M", {58, Qt::Key_M, kNone, 0}, open, {Kind::ToggleMute}},
        {"Space", {65, Qt::Key_Space, kNone, 0}, open, {Kind::TogglePlayPause}},
        {"the C position on another layout", {54, Qt::Key_J, kNone, 0}, open, {Kind::ToggleCaptions}},
        {"a synthetic event without a position", {0, Qt::Key_M, kNone, 0}, open, {Kind::ToggleMute}},
        {"another key", {38, Qt::Key_A, kNone, 0}, open, {}},
        {"Alt and Meta change nothing", {65, Qt::Key_Space, Qt::AltModifier | Qt::MetaModifier, 0}, open,
         {Kind::TogglePlayPause}},
        // Seeking: 5 s, 1 s with Shift, never before the start.
        {"Left", {113, Qt::Key_Left, kNone, 0}, open, {Kind::Seek, 25}},
        {"Shift+Left", {113, Qt::Key_Left, Qt::ShiftModifier, 0}, open, {Kind::Seek, 29}},
        {"Left at 3 s", {113, Qt::Key_Left, kNone, 0}, {true, false, false, 3, 100}, {Kind::Seek, 0}},
        {"Shift+Left at 3 s", {113, Qt::Key_Left, Qt::ShiftModifier, 0}, {true, false, false, 3, 100}, {Kind::Seek, 2}},
        {"Right 2 s before the end", {114, Qt::Key_Right, kNone, 0}, {true, false, false, 98, 100}, {Kind::Seek, 100}},
        {"Right while the length is unknown", {114, Qt::Key_Right, kNone, 0}, {true, false, false, 12, 0},
         {Kind::Seek, 17}},
        // The capture chord and its near misses.
        {"Ctrl+Alt+Meta+S", {39, Qt::Key_S, kChord, 0}, open, {Kind::CaptureFrame}},
        {"with Num Lock on", {39, Qt::Key_S, kChord, kNumLock}, open, {Kind::CaptureFrame}},
        {"while typing", {39, Qt::Key_S, kChord, 0}, typing, {Kind::CaptureFrame}},
        {"Ctrl+S", {39, Qt::Key_S, Qt::ControlModifier, 0}, open, {}},
        {"Ctrl+Alt+S", {39, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier, 0}, open, {}},
        {"with Shift", {39, Qt::Key_S, kChord | Qt::ShiftModifier, 0}, open, {}},
        {"with Caps Lock on", {39, Qt::Key_S, kChord, kCapsLock}, open, {}},
        {"from the keypad", {39, Qt::Key_S, kChord | Qt::KeypadModifier, 0}, open, {}},
        {"Alt+Meta+S", {39, Qt::Key_S, Qt::AltModifier | Qt::MetaModifier, 0}, open, {}},
        {"every other Ctrl key passes", {65, Qt::Key_Space, Qt::ControlModifier, 0}, open, {}},
        // Ctrl+E, when a text field took it from the shortcut map.
        {"Ctrl+E while typing", {26, Qt::Key_E, Qt::ControlModifier, 0}, typing, {Kind::ExportMarkdown}},
        {"Ctrl+E in the note field", {26, Qt::Key_E, Qt::ControlModifier, 0}, noteField, {Kind::ExportMarkdown}},
        {"Ctrl+E, nothing open", {26, Qt::Key_E, Qt::ControlModifier, 0}, nothingOpen, {}},
        {"Ctrl+Shift+E", {26, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier, 0}, typing, {}},
        {"Ctrl+Alt+E", {26, Qt::Key_E, Qt::ControlModifier | Qt::AltModifier, 0}, typing, {}},
        {"Ctrl+Left is the window's shortcut", {113, Qt::Key_Left, Qt::ControlModifier, 0}, open, {}},
        // Text focus: typing reaches the text, except Return in the note field.
        {"C while typing", {54, Qt::Key_C, kNone, 0}, typing, {}},
        {"Space while typing", {65, Qt::Key_Space, kNone, 0}, typing, {}},
        {"Return in the note field", {36, Qt::Key_Return, kNone, 0}, noteField, {Kind::SaveNote}},
        {"keypad Enter in the note field", {104, Qt::Key_Enter, Qt::KeypadModifier, 0}, noteField, {Kind::SaveNote}},
        {"Shift+Return in the note field", {36, Qt::Key_Return, Qt::ShiftModifier, 0}, noteField, {}},
        {"Return in another field", {36, Qt::Key_Return, kNone, 0}, typing, {}},
        {"Return without text focus", {36, Qt::Key_Return, kNone, 0}, open, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // EXPECT and not ASSERT below, so one failing row does not hide the rows after it; the
        // trace names the row.
        const KeyAction action = decideKeyAction(c.press, c.context);
        EXPECT_EQ(action.kind, c.action.kind);
        // Compared for the other kinds as well, so an action that does not seek must leave seekTo
        // at its default.
        EXPECT_DOUBLE_EQ(action.seekTo, c.action.seekTo);
    }
}

// Real key presses through the installed filter, over a player model with fake
// players and a window's controller.
class MainWindowKeyEventsTest : public test::PlayerTest {
protected:
    // The base class goes first, since makeController dereferences its model and takes its
    // database. The controller appears before the file is opened, and both are done before a test
    // sends a key.
    void SetUp() override
    {
        PlayerTest::SetUp();
        controller = makeController();
        controller->handleMainWindowAppear();
        model->openLocalFile(QUrl::fromLocalFile(makeFile(QStringLiteral("talk.mp4"))));
        player->report();
    }
    // Tears down in order of use: a window may have QML bound to the controller, and the
    // controller was handed the model by reference, so windows go first, then the controller, then
    // what the base class owns.
    void TearDown() override
    {
        windows.clear();
        controller.reset();
        PlayerTest::TearDown();
    }

    // A second call gives another controller over the same model, events and database: mute and
    // captions are then shared, theater mode is not. The pipeline and the panel stay null because
    // no window test here captures a frame or opens a file panel.
    std::unique_ptr<MainWindowController> makeController()
    {
        return std::make_unique<MainWindowController>(MainWindowCollaborators{
            .events = events, .viewModel = *model, .makePipeline = nullptr, .openPanel = nullptr, .database = db.get()});
    }

    // A window of `qml` on screen.
    QQuickWindow &show(const QByteArray &qml)
    {
        // The vector owns the window, so the returned reference holds until TearDown clears it.
        // Showing another window may move the pointers in the vector but not the windows
        // themselves.
        windows.push_back(test::createFromText(*engine, qml));
        auto *window = qobject_cast<QQuickWindow *>(windows.back().get());
        EXPECT_TRUE(window && test::showAndWait(*window));
        return *window;
    }

    QQuickItem *named(QQuickWindow &window, const char *name)
    {
        return test::findNamed<QQuickItem>(&window, QString::fromLatin1(name));
    }

    // Declared ahead of the controller, as the engine is ahead of the windows, so that reverse
    // destruction order ends the users before the things they use.
    AppEvents events;
    std::unique_ptr<QQmlEngine> engine = test::makeQmlEngine();
    std::unique_ptr<MainWindowController> controller;
    std::vector<std::unique_ptr<QObject>> windows;
};

// One rival of each sort for the key filter: a focused text field takes printable keys, and a
// focused button clicks itself on Space.
const QByteArray kFieldAndButton = R"(
import QtQuick
import QtQuick.Controls
Window {
    width: 320; height: 200
    Column {
        TextField { objectName: "field"; width: 300 }
        Button { objectName: "button"; text: "Button"; focusPolicy: Qt.StrongFocus }
    }
})";

TEST_F(MainWindowKeyEventsTest, AFocusedTextFieldTypesTheShortcutKeysAsCharacters)
{
    QQuickWindow &window = show(kFieldAndButton);
    controller->setWindow(&window);
    QQuickItem *field = named(window, "field");
    field->forceActiveFocus();
    // The state is remembered, not assumed, so the test holds whether or not opening a file starts
    // playback.
    const bool playing = model->isPlaying();

    // The keys go to the window, not to the field, so they pass the installed filter before focus
    // decides who gets them.
    for (char c : {'c', 't', 'm', ' '})
        QTest::keyClick(&window, c);

    // The trailing blank matters: it shows that Space was typed as well and did not toggle
    // playback.
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("ctm "));
    EXPECT_FALSE(model->showCaptions());
    EXPECT_FALSE(controller->isTheaterMode());
    EXPECT_FALSE(model->isMuted());
    EXPECT_EQ(model->isPlaying(), playing);
}

TEST_F(MainWindowKeyEventsTest, SpaceOnAFocusedButtonTogglesPlaybackInsteadOfPressingIt)
{
    QQuickWindow &window = show(kFieldAndButton);
    controller->setWindow(&window);
    QQuickItem *button = named(window, "button");
    button->forceActiveFocus();
    // clicked() belongs to a QML control without a public C++ class, hence the string form of the
    // signal.
    QSignalSpy clicked(button, SIGNAL(clicked()));
    const bool playing = model->isPlaying();

    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_NE(model->isPlaying(), playing);
    // A button clicks when Space is released, so an empty spy shows that it did not get the whole
    // press.
    EXPECT_TRUE(clicked.isEmpty());

    QTest::keyClick(&window, Qt::Key_T);
    EXPECT_TRUE(controller->isTheaterMode());
    QTest::keyClick(&window, Qt::Key_C);
    EXPECT_TRUE(model->showCaptions());
}

TEST_F(MainWindowKeyEventsTest, OtherWindowsKeepTheirKeysAndASecondMainViewAddsNoSecondFilter)
{
    QQuickWindow &mainWindow = show(kFieldAndButton);
    controller->setWindow(&mainWindow);
    // The settings window, say: no text field has the focus.
    QQuickWindow &settings = show("import QtQuick\nWindow { width: 200; height: 100 }");
    // Shares the model with the first controller. If its appearance installed another filter, one
    // key press would be handled twice, which the mute check further down would reveal.
    auto later = makeController();
    later->handleMainWindowAppear();

    const bool playing = model->isPlaying();
    // No text field has the focus here, so only the window the keys are sent to can explain why
    // nothing happens. Left is in the list to cover seeking, which the empty seek list checks.
    for (int key : {Qt::Key_Space, Qt::Key_M, Qt::Key_T, Qt::Key_C, Qt::Key_Left})
        QTest::keyClick(&settings, Qt::Key(key));
    EXPECT_EQ(model->isPlaying(), playing);
    EXPECT_FALSE(model->isMuted());
    EXPECT_FALSE(controller->isTheaterMode());
    EXPECT_FALSE(model->showCaptions());
    EXPECT_TRUE(player->seeks.empty());

    // A file dialog: the typed name arrives whole.
    QFileDialog dialog(nullptr, QStringLiteral("Import Subtitle File"));
    // Qt's own dialog is made of widgets, so its name field can be found as a child and typed
    // into; a native dialog offers no such child.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, test::waitCeiling()));
    auto *nameField = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(nameField);
    nameField->setFocus();
    // The name contains c and t, which are shortcut letters, and the Space that follows must end
    // up in the text too.
    for (const QChar c : QStringLiteral("lecture.srt"))
        QTest::keyClick(dialog.windowHandle(), c.toLatin1());
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Space);
    EXPECT_EQ(nameField->text(), QStringLiteral("lecture.srt "));
    EXPECT_EQ(model->isPlaying(), playing);
    EXPECT_FALSE(controller->isTheaterMode());
    dialog.close();

    // Back in the main window the keys act, once per press, on the first view's state.
    mainWindow.requestActivate();
    // Activation is asynchronous, and a key sent too early could meet the dialog's focus state.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow, test::waitCeiling()));
    QTest::keyClick(&mainWindow, Qt::Key_T);
    EXPECT_TRUE(controller->isTheaterMode());
    // Theater mode is kept per controller, so this tells which of the two handled the key.
    EXPECT_FALSE(later->isTheaterMode());
    QTest::keyClick(&mainWindow, Qt::Key_M);
    // Mute lives in the shared model. Two handlers would switch it on and off again and leave
    // false, so true means exactly one toggle.
    EXPECT_TRUE(model->isMuted()) << "one press toggles once";

    // Mute is still on from the press above, so a further toggle would show as false.
    model->closeVideo();
    QTest::keyClick(&mainWindow, Qt::Key_M);
    EXPECT_TRUE(model->isMuted()) << "nothing acts without an open video";
}

TEST_F(MainWindowKeyEventsTest, AMenuOrModalDialogOfTheMainWindowKeepsItsKeys)
{
    QQuickWindow &window = show(R"(
import QtQuick
import QtQuick.Controls
ApplicationWindow {
    width: 320; height: 240
    Menu { objectName: "menu"; MenuItem { text: "Item" } }
    Dialog { objectName: "dialog"; modal: true; width: 100; height: 80 }
})");
    controller->setWindow(&window);
    const bool playing = model->isPlaying();

    // The keys go to the same window as the shortcuts, so only the open popup can hold them back.
    for (const char *name : {"menu", "dialog"}) {
        SCOPED_TRACE(name);
        QObject *popup = window.findChild<QObject *>(QString::fromLatin1(name));
        ASSERT_TRUE(popup);
        QMetaObject::invokeMethod(popup, "open");
        // open() starts a transition, and opened turns true only once that has finished.
        ASSERT_TRUE(QTest::qWaitFor([&] { return popup->property("opened").toBool(); }, test::waitCeiling()));
        QTest::keyClick(&window, Qt::Key_Space);
        QTest::keyClick(&window, Qt::Key_T);
        EXPECT_EQ(model->isPlaying(), playing);
        EXPECT_FALSE(controller->isTheaterMode());
        QMetaObject::invokeMethod(popup, "close");
        // Waits on visible, since opened already turns false while the exit transition is running
        // and the popup is still on screen.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !popup->property("visible").toBool(); }, test::waitCeiling()));
    }
    QTest::keyClick(&window, Qt::Key_T);
    EXPECT_TRUE(controller->isTheaterMode()) << "with the popups closed the keys act again";
}

// The editor and the controller are not bound to each other here. The saved body therefore comes
// from setNoteText alone, and the editor's own text shows only whether a key got through to it.
TEST_F(MainWindowKeyEventsTest, ReturnInTheNoteFieldSavesTheTrimmedNoteAndShiftReturnTypesALineBreak)
{
    QQuickWindow &window = show(R"(
import QtQuick
import QtQuick.Controls
Window {
    width: 320; height: 200
    TextArea { objectName: "editor"; width: 300; height: 100; textFormat: TextEdit.PlainText }
})");
    controller->setWindow(&window);
    QQuickItem *editor = named(window, "editor");
    editor->forceActiveFocus();
    // Nothing in this bare window reports focus to the controller, so the test sets the flag
    // itself; without it the editor would count as an ordinary text field and Return would pass.
    controller->setNoteFieldFocused(true);
    model->setCurrentTime(42);

    // Trimming must take the spaces, the tab and the no-break space, leaving "word".
    controller->setNoteText(QStringLiteral(" \t word\u00a0 "));
    QTest::keyClick(&window, Qt::Key_Return);
    ASSERT_EQ(model->notes().size(), 1u);
    EXPECT_EQ(model->notes()[0].body, QStringLiteral("word"));
    EXPECT_EQ(model->notes()[0].timestampSeconds, 42);
    EXPECT_EQ(controller->noteText(), QString());
    EXPECT_EQ(editor->property("text").toString(), QString()) << "no line break reached the editor";

    controller->setNoteText(QStringLiteral("   "));
    QTest::keyClick(&window, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(model->notes().size(), 1u) << "a blank note is not saved";
    EXPECT_EQ(editor->property("text").toString(), QString()) << "the key is still consumed";

    // Shift takes Return away from saving, so the editor handles it and gets its first line break.
    QTest::keyClick(&window, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(editor->property("text").toString(), QStringLiteral("\n"));
}

TEST_F(MainWindowKeyEventsTest, CtrlArrowsSkipAndWalkThePlaylistExceptInAFocusedTextField)
{
    // The controller is a required property, so it must be given at creation, which show() has no
    // argument for. setWindow is not called: the Ctrl+arrows belong to MainWindowShortcuts, and
    // the decision table lets them pass.
    windows.push_back(test::createFromText(*engine, R"(
import QtQuick
import QtQuick.Controls
import Quillora.App
Window {
    id: win
    required property MainWindowController controller
    width: 320; height: 120
    MainWindowShortcuts { controller: win.controller }
    TextField { objectName: "field"; y: 40; width: 300; text: "one two" }
})",
                                           {{"controller", QVariant::fromValue(controller.get())}}));
    auto &window = *qobject_cast<QQuickWindow *>(windows.back().get());
    ASSERT_TRUE(test::showAndWait(window));
    model->setDuration(100);
    model->seek(30);
    // Drops the seek to 30 that only set the starting position.
    player->seeks.clear();

    QTest::keyClick(&window, Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_Left, Qt::ControlModifier);
    // Ten seconds a press, each counted from the target before it: 30 + 10 = 40, then 30, then 20.
    EXPECT_EQ(player->seeks, (std::vector<double>{40, 30, 20}));

    QQuickItem *field = named(window, "field");
    field->forceActiveFocus();
    // Position 7 is the end of "one two". Ctrl+Left moves to the start of "two" at 4, and
    // Ctrl+Shift+Right selects from 4 back to 7.
    field->setProperty("cursorPosition", 7);
    QTest::keyClick(&window, Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(player->seeks.size(), 3u) << "the field kept its keys";
    EXPECT_EQ(field->property("selectedText").toString(), QStringLiteral("two"));

    // Ctrl+Shift+arrows walk the playlist of the open video, without the field's focus.
    std::vector<Video> videos;
    for (const char *name : {"one.mp4", "two.mp4"}) {
        const QString path = makeFile(QString::fromUtf8(name));
        // The file's fully encoded URL serves as the id, which both the playlist entry and the
        // final checks use.
        videos.push_back(Video{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded), path, name, 60, 0, 1, 1,
                               QFile::encodeName(path)});
        ASSERT_TRUE(db->insertVideo(videos.back()).ok());
    }
    ASSERT_TRUE(db->savePlaylist(Playlist{"course", "Course", std::nullopt, std::nullopt, 0, 1}).ok());
    // The order of adding is the order walked: one.mp4, then two.mp4.
    for (const Video &video : videos)
        ASSERT_TRUE(db->addVideoToPlaylist("course", video.id).ok());
    // Opened by itself, with no playlist named, so the neighbours have to be found from the
    // video's membership in "course".
    model->openVideo(videos[0]);
    // With the focus still in the field, Ctrl+Shift+Right would select a word, as above, and the
    // playlist would not move.
    field->setFocus(false);
    ASSERT_FALSE(field->hasActiveFocus());
    QTest::keyClick(&window, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(model->currentVideo()->id, videos[1].id);
    QTest::keyClick(&window, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(model->currentVideo()->id, videos[0].id);
}

} // namespace
} // namespace quillora
