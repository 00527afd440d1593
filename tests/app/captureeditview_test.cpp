/*
 * Drives the editing of a slide capture in the Notes tab with simulated clicks and keys, and
 * checks the row, the database and the recorded seeks. A test lists the stored capture, begins
 * editing in its row, and changes the texts there or in a tool sheet. Sheets are windows of their
 * own, so they are found among the application's top-level windows. What a sheet returns goes only
 * into the row's field; the database changes when the row itself is saved.
 */
#include "notestabfixture.h"
#include "support/screenshot.h"
#include "support/waitceiling.h"

#include <QGuiApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include <functional>

namespace quillora {
namespace {

using namespace Qt::Literals::StringLiterals;

// The Notes tab of a video with a slide capture "board" at 12 s, which has an
// annotation and recognised text.
class CaptureEditViewTest : public test::NotesTabTest {
protected:
    void SetUp() override
    {
        NotesTabTest::SetUp();
        openVideo();
        addCapture("board", 12, makeSlide(u"board.png"_s, QColor(40, 70, 140)), u"x2 + y2 = r2"_s,
                   u"$$x^2 + y^2 = r^2$$"_s);
    }

    QQuickItem *row(const QString &id = u"capture-board"_s) { return named(id); }
    // Searching below one row keeps out items of the same name in other rows. A missing item is
    // recorded as a failure and null is returned, because a fatal assertion cannot be used in a
    // function that returns a value.
    QQuickItem *inRow(const QString &name, const QString &id = u"capture-board"_s)
    {
        QQuickItem *found = test::findInVisualTree(row(id), name);
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }
    bool editing() { return inRow(u"captureRow"_s)->property("isEditing").toBool(); }
    // The text area inside the named field takes the focus and the keys, while fieldText reads the
    // text of the field around it. Typing into one and reading the other also checks that they are
    // linked.
    QQuickItem *field(const char *name) { return test::findInVisualTree(inRow(QString::fromUtf8(name)), u"textArea"_s); }
    QString fieldText(const char *name) { return inRow(QString::fromUtf8(name))->property("text").toString(); }
    void click(QQuickItem *item) { QTest::mouseClick(&quickWindow(), Qt::LeftButton, {}, centreOf(item)); }
    QPoint onPicture() { return inRow(u"captureImage"_s)->mapToScene(QPointF(30, 30)).toPoint(); }

    // The visible tool sheet named `name`, waiting a moment for it to come up.
    QQuickWindow *sheet(const QString &name)
    {
        QQuickWindow *found = nullptr;
        const bool up = QTest::qWaitFor(
            [&] {
                for (QWindow *window : QGuiApplication::topLevelWindows()) {
                    if (window->objectName() == name && window->isVisible())
                        found = qobject_cast<QQuickWindow *>(window);
                }
                return found != nullptr;
            },
            test::waitCeiling());
        return up ? found : nullptr;
    }
    // Hidden counts as gone, just as destroyed does.
    bool sheetGone(const QString &name)
    {
        return QTest::qWaitFor(
            [&] {
                for (QWindow *window : QGuiApplication::topLevelWindows()) {
                    if (window->objectName() == name && window->isVisible())
                        return false;
                }
                return true;
            },
            test::waitCeiling());
    }
    // The stored captures listed in a window `height` tall.
    void showCaptures(int height = 700)
    {
        model->loadCapturedFrames();
        show(height);
        QTest::qWait(100);
    }
    void showCapturesAndBeginEditing(int height = 700)
    {
        showCaptures(height);
        click(inRow(u"editCaptureButton"_s));
    }
    static QQuickItem *inSheet(QQuickWindow *window, const QString &name)
    {
        // A null window becomes a recorded failure instead of a crash.
        QQuickItem *found = window ? test::findInVisualTree(window->contentItem(), name) : nullptr;
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }
    static void clickIn(QQuickWindow *window, QQuickItem *item)
    {
        // A failed assertion leaves just this helper, not the test that called it.
        ASSERT_TRUE(window && item);
        QTest::mouseClick(window, Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
};

TEST_F(CaptureEditViewTest, ThePencilADoubleClickOnThePictureAndTheMenusEditEachBeginEditing)
{
    const std::pair<const char *, std::function<void()>> ways[] = {
        {"pencil", [this] { click(inRow(u"editCaptureButton"_s)); }},
        {"double click on the picture",
         [this] { QTest::mouseDClick(&quickWindow(), Qt::LeftButton, {}, onPicture()); }},
        {"context menu",
         [this] {
             QTest::mouseClick(&quickWindow(), Qt::RightButton, {}, centreOf(inRow(u"captureTimeLabel"_s)));
             QQuickItem *edit = nullptr;
             ASSERT_TRUE(QTest::qWaitFor(
                 [&] {
                     // The menu item is looked for in the whole window, not in the row. A height
                     // above zero means it has been laid out, so its centre is a point that can be
                     // clicked.
                     edit = test::findInVisualTree(quickWindow().contentItem(), u"editMenuItem"_s);
                     return edit && edit->isVisible() && edit->height() > 0;
                 },
                 test::waitCeiling()));
             QTest::qWait(100);
             click(edit);
         }},
    };
    showCaptures();
    for (const auto &[name, begin] : ways) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(editing());
        EXPECT_TRUE(inRow(u"editCaptureButton"_s)->isVisible());
        begin();
        // An assertion that fails in the menu's lambda only ends that lambda; the missing edit
        // state then stops the test here.
        ASSERT_TRUE(QTest::qWaitFor([&] { return editing(); }, test::waitCeiling()));
        EXPECT_TRUE(inRow(u"captureEditor"_s)->isVisible());
        EXPECT_FALSE(inRow(u"annotationBlock"_s)->isVisible());
        EXPECT_FALSE(inRow(u"editCaptureButton"_s)->isVisible()) << "the pencil shows only when not editing";
        EXPECT_EQ(fieldText("annotationField"), u"$$x^2 + y^2 = r^2$$"_s);
        EXPECT_TRUE(QTest::qWaitFor([&] { return field("annotationField")->hasActiveFocus(); }, test::waitCeiling()));
        click(inRow(u"cancelCaptureButton"_s));
        ASSERT_FALSE(editing());
    }
    // A single click on the picture may seek with a delay, which is why its seek is waited for
    // further down. These 600 ms give a late seek from the double click the time to turn up.
    QTest::qWait(600);
    EXPECT_TRUE(player->seeks.empty()) << "the double click never seeked";

    // While editing, the time button still seeks, and so does a single click on the picture.
    click(inRow(u"editCaptureButton"_s));
    click(inRow(u"captureTimeLabel"_s));
    EXPECT_EQ(player->seeks, (std::vector<double>{12}));
    QTest::mouseClick(&quickWindow(), Qt::LeftButton, {}, onPicture());
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->seeks.size() == 2; }, test::waitCeiling()));
    EXPECT_TRUE(editing());
}

TEST_F(CaptureEditViewTest, ReturnAddsALineAndSaveShowsTheStoredTextsAfterTheReload)
{
    showCapturesAndBeginEditing();
    // Keys go to the item with focus, so typing has to wait until the field has it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return field("annotationField")->hasActiveFocus(); }, test::waitCeiling()));
    QTest::keyClick(&quickWindow(), Qt::Key_Return);
    type(u"$$z$$"_s);
    EXPECT_EQ(fieldText("annotationField"), u"$$x^2 + y^2 = r^2$$\n$$z$$"_s);
    EXPECT_TRUE(editing()) << "Return does not save";
    EXPECT_EQ(db->fetchCapturedFrames(videoId).valueOr({}).front().annotation, u"$$x^2 + y^2 = r^2$$"_s);

    // The OCR field behind its toggle; clearing it stores no text at all.
    QQuickItem *chevron = inRow(u"rawOcrChevron"_s);
    EXPECT_EQ(chevron->property("name").toString(), u"chevron.right"_s);
    EXPECT_FALSE(inRow(u"ocrField"_s)->isVisible());
    click(inRow(u"rawOcrToggle"_s));
    EXPECT_EQ(chevron->property("name").toString(), u"chevron.down"_s);
    ASSERT_TRUE(inRow(u"ocrField"_s)->isVisible());
    EXPECT_EQ(fieldText("ocrField"), u"x2 + y2 = r2"_s);
    // Two spaces stand for a cleared field: blank text is stored as no value, not as a blank
    // string.
    field("ocrField")->setProperty("text", u"  "_s);

    click(inRow(u"saveCaptureButton"_s));
    EXPECT_FALSE(editing());
    const CapturedFrame stored = db->fetchCapturedFrames(videoId).valueOr({}).front();
    EXPECT_EQ(stored.annotation, u"$$x^2 + y^2 = r^2$$\n$$z$$"_s);
    EXPECT_EQ(stored.ocrText, std::nullopt);
    QStringList shown;
    // Each formula is shown on a line of its own without its $$ signs, so the two stored lines
    // give "x^2 + y^2 = r^2" and "z". The name check leaves out other children of the same parent.
    for (QQuickItem *child : inRow(u"annotationBlock"_s)->childItems().first()->childItems()) {
        if (child->objectName() == u"annotationLine")
            shown.append(child->property("text").toString());
    }
    EXPECT_EQ(shown, (QStringList{u"x^2 + y^2 = r^2"_s, u"z"_s}));
    EXPECT_EQ(db->fetchRecentFormulaCorrections(5).valueOr({}).size(), 1u);

    // Both cleared: the row is its header and picture only.
    click(inRow(u"editCaptureButton"_s));
    // The recognised text has been gone since the first save, so clearing the annotation leaves
    // neither block to show.
    field("annotationField")->setProperty("text", QString());
    click(inRow(u"saveCaptureButton"_s));
    EXPECT_FALSE(inRow(u"annotationBlock"_s)->isVisible());
    EXPECT_FALSE(inRow(u"ocrBlock"_s)->isVisible());
    EXPECT_EQ(db->fetchCapturedFrames(videoId).valueOr({}).front().annotation, std::nullopt);
}

TEST_F(CaptureEditViewTest, AnEditSurvivesItsDelegateScrollingAwayAndBack)
{
    // Not the first row: the list keeps its current item, the first, alive.
    addNote(videoId, u"opening"_s, 1, u"Opening remarks"_s);
    // These notes run from 20 to 49 s, after the capture at 12 s. In a window only 400 high they
    // put the end of the list far enough away for the capture's row to be dropped.
    for (int i = 0; i < 30; ++i)
        addNote(videoId, u"n%1"_s.arg(i), 20 + i, u"A note long enough to take a line of its own, number %1"_s.arg(i));
    model->loadNotes();
    showCapturesAndBeginEditing(400);
    type(u" edited"_s);
    // The opened OCR field is part of the state that has to survive, along with the typed text.
    click(inRow(u"rawOcrToggle"_s));
    QPointer<QQuickItem> delegate = row();

    QObject *list = named(u"notesList"_s);
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    // Without this proof the row might simply have stayed alive, and the checks below would say
    // nothing about a rebuilt one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.isNull(); }, test::waitCeiling())) << "the row's delegate was destroyed";
    QMetaObject::invokeMethod(list, "positionViewAtBeginning");
    // inRow would record a failure for each look that finds nothing, so the wait searches the tree
    // itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return test::findInVisualTree(quickWindow().contentItem(), u"capture-board"_s); }, test::waitCeiling()));
    QTest::qWait(100);
    EXPECT_TRUE(editing());
    EXPECT_EQ(fieldText("annotationField"), u"$$x^2 + y^2 = r^2$$ edited"_s);
    EXPECT_TRUE(inRow(u"ocrField"_s)->isVisible());
}

TEST_F(CaptureEditViewTest, TheToolsSheetRaisesAnEditorWhoseTextLandsInTheFieldAndSurvivesAReload)
{
    showCapturesAndBeginEditing();
    click(inRow(u"rawOcrToggle"_s));
    QTest::qWait(100);
    test::saveScreenshot(quickWindow(), u"capture-row-editing-raw-ocr"_s);

    EXPECT_EQ(inRow(u"toolsButton"_s)->property("tooltip").toString(), u"More tools, editors, and symbol palettes"_s);
    EXPECT_EQ(inRow(u"subjectButtonName"_s)->property("text").toString(), u"Math"_s);
    click(inRow(u"toolsButton"_s));
    QQuickWindow *tools = sheet(u"captureToolsSheet"_s);
    ASSERT_TRUE(tools);
    EXPECT_EQ(tools->transientParent(), &quickWindow());
    QTest::qWait(150);
    test::saveScreenshot(*tools, u"capture-row-tools-sheet"_s);

    // Another capture arrives and the list reloads: the same sheet stays up.
    QPointer<QQuickWindow> sameTools(tools);
    addCapture("later", 40, QString(), u"later text"_s, std::nullopt);
    model->loadCapturedFrames();
    QTest::qWait(100);
    EXPECT_FALSE(sameTools.isNull());
    EXPECT_TRUE(tools->isVisible());

    // Math: the tools sheet goes and the math editor opens on the field's text.
    clickIn(tools, inSheet(tools, u"mathTile"_s));
    QQuickWindow *math = sheet(u"captureMathEditor"_s);
    ASSERT_TRUE(math);
    EXPECT_TRUE(sheetGone(u"captureToolsSheet"_s));
    EXPECT_EQ(math->property("latexText").toString(), u"$$x^2 + y^2 = r^2$$"_s);
    // The editor's own Save closes it and puts this text into the row's field, while the database
    // keeps the old annotation.
    math->setProperty("latexText", u"$$x^2 + y^2 = 1$$"_s);
    clickIn(math, inSheet(math, u"saveButton"_s));
    EXPECT_TRUE(sheetGone(u"captureMathEditor"_s));
    EXPECT_EQ(fieldText("annotationField"), u"$$x^2 + y^2 = 1$$"_s);
    EXPECT_TRUE(editing()) << "nothing is saved until Save";
    EXPECT_EQ(db->fetchCapturedFrames(videoId).valueOr({}).front().annotation, u"$$x^2 + y^2 = r^2$$"_s);
}

TEST_F(CaptureEditViewTest, TheToolsSheetsSubjectInsertAppendsToTheFieldAndClosesTheToolsSheet)
{
    showCapturesAndBeginEditing();
    click(inRow(u"toolsButton"_s));
    QQuickWindow *tools = sheet(u"captureToolsSheet"_s);
    ASSERT_TRUE(tools && QTest::qWaitForWindowExposed(tools, test::waitCeiling()));
    QTest::qWait(100);
    clickIn(tools, inSheet(tools, u"subjectTile:Physics"_s));
    // The math editor replaces the tools sheet, but this one is read from the sheet's
    // presentedEditor property, so the sheet must still exist here. Only the insertion closes it.
    auto *editor = qobject_cast<QQuickWindow *>(tools->property("presentedEditor").value<QObject *>());
    ASSERT_TRUE(editor);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor, test::waitCeiling()));
    // The space before \hbar is part of the inserted text; the field adds none of its own.
    editor->setProperty("text", u" \\hbar"_s);
    clickIn(editor, inSheet(editor, u"insertButton"_s));
    EXPECT_TRUE(sheetGone(u"captureToolsSheet"_s));
    EXPECT_EQ(fieldText("annotationField"), u"$$x^2 + y^2 = r^2$$ \\hbar"_s) << "appended with nothing between";
    EXPECT_TRUE(editing());
}

TEST_F(CaptureEditViewTest, DeletingTheEditedCaptureClosesItsSheet)
{
    showCapturesAndBeginEditing();
    click(inRow(u"subjectButton"_s));
    ASSERT_TRUE(sheet(u"captureMathEditor"_s));
    // The capture is deleted through the model while its editor is open. It was the only entry, so
    // the empty state appears as well.
    model->deleteCapturedFrame(u"board"_s);
    EXPECT_TRUE(sheetGone(u"captureMathEditor"_s));
    EXPECT_TRUE(named(u"notesEmptyState"_s)->isVisible());
}

} // namespace
} // namespace quillora
