/*
 * Drives the notes tab as a user would and checks its rows and editor against the model, the
 * controller and the seeks of the fake player. Notes and captures are put in the database first,
 * then loaded by the model, and the resulting QML items are looked up by object name. Typed notes
 * go the other way, from the editor into model->notes(). Hover, focus, layout and delayed clicks
 * need turns of the event loop, so the tests wait before reading them. The screenshots are only
 * saved, not compared with anything here.
 */
#include "notestabfixture.h"
#include "support/eventually.h"
#include "support/screenshot.h"
#include "support/waitceiling.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

using test::NotesTabTest;

// Runs both states in one window: the video is opened after the tab is shown, so the hint and the
// editor must follow the change without being rebuilt by the test.
TEST_F(NotesTabTest, WithNoVideoTheEmptyStateShowsOneLineAndTheInputIsDisabled)
{
    show();
    QTest::qWait(50);
    EXPECT_TRUE(named(QStringLiteral("notesEmptyState"))->isVisible());
    // The hint tells how to save a note, which is no use while the input is disabled.
    EXPECT_FALSE(named(QStringLiteral("notesEmptyHint"))->isVisible());
    EXPECT_FALSE(editor()->isEnabled());
    EXPECT_FALSE(named(QStringLiteral("saveNoteButton"))->isEnabled());
    QQuickItem *placeholder = named(QStringLiteral("notePlaceholder"));
    EXPECT_EQ(placeholder->property("text").toString(),
              QStringLiteral("Type a note... (Enter to save, Shift+Enter for new line)"));
    EXPECT_FALSE(placeholder->property("truncated").toBool()) << "the whole placeholder shows at the usual width";
    test::saveScreenshot(quickWindow(), QStringLiteral("notes-tab-empty-no-video"));

    openVideo();
    EXPECT_TRUE(named(QStringLiteral("notesEmptyHint"))->isVisible());
    EXPECT_EQ(named(QStringLiteral("notesEmptyHint"))->property("text").toString(),
              QStringLiteral("Type below and press Ctrl+Enter to save"));
    EXPECT_TRUE(editor()->isEnabled());
}

TEST_F(NotesTabTest, ReturnSavesThroughTheKeyHandlerAndTheEditorStaysFocusedAndEmpty)
{
    show();
    openVideo();
    model->setCurrentTime(42);
    // A real click, not forced focus, because the tab itself must tell the controller that the
    // note field has the focus; Return saves only when it has.
    QTest::mouseClick(&quickWindow(), Qt::LeftButton, {}, centreOf(editor()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor()->hasActiveFocus(); }, test::waitCeiling()));
    EXPECT_TRUE(controller->noteFieldFocused());

    type(QStringLiteral("  first "));
    QTest::keyClick(&quickWindow(), Qt::Key_Return);
    // ASSERT, because the next lines index into the list.
    ASSERT_EQ(model->notes().size(), 1u);
    EXPECT_EQ(model->notes()[0].body, QStringLiteral("first"));
    EXPECT_EQ(model->notes()[0].timestampSeconds, 42);
    EXPECT_EQ(editorText(), QString()) << "no line break typed either";
    EXPECT_TRUE(editor()->hasActiveFocus());
    EXPECT_TRUE(named(QStringLiteral("notePlaceholder"))->isVisible());

    // Spaces only: nothing is saved, the text stays and "Save" is disabled.
    type(QStringLiteral("   "));
    // The button follows the trimmed text: three spaces count as nothing to save.
    EXPECT_FALSE(named(QStringLiteral("saveNoteButton"))->isEnabled());
    QTest::keyClick(&quickWindow(), Qt::Key_Return);
    EXPECT_EQ(model->notes().size(), 1u);
    // The refused text stays, and the steps below build on it: three spaces, a line break, then
    // "two".
    EXPECT_EQ(editorText(), QStringLiteral("   "));

    // Shift+Return types a line break; Ctrl+Return saves it with its line break.
    QTest::keyClick(&quickWindow(), Qt::Key_Return, Qt::ShiftModifier);
    type(QStringLiteral("two"));
    EXPECT_EQ(editorText(), QStringLiteral("   \ntwo"));
    QTest::keyClick(&quickWindow(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(model->notes().size(), 2u);
    // Trimming takes the three leading spaces but stops at the line break, so the body starts with
    // it.
    EXPECT_EQ(model->notes()[1].body, QStringLiteral("\ntwo"));
    EXPECT_EQ(editorText(), QString());
    EXPECT_TRUE(editor()->hasActiveFocus());
}

// The four entries cover the ordering rules: sorted by time, with a note and a capture sharing
// 75.9 s to test the tie.
TEST_F(NotesTabTest, TheListInterleavesNotesAndCapturesAndARowsEditSurvivesAReload)
{
    openVideo();
    const QString imagePath = home.path() + QStringLiteral("/slide.png");
    QImage slide(320, 180, QImage::Format_RGB32);
    slide.fill(QColor(40, 70, 140));
    // The painter is a temporary that ends with this statement, so the drawing is finished before
    // the image is saved.
    QPainter(&slide).fillRect(40, 40, 240, 30, Qt::white);
    ASSERT_TRUE(slide.save(imagePath));
    addNote(videoId, "intro", 5, "Introduction: what the course covers");
    addNote(videoId, "proof", 75.9, "The proof uses induction on the length of the list; the base case is trivial.");
    addNote(videoId, "later", 3725, "Summary");
    ASSERT_TRUE(db->insertCapturedFrame(CapturedFrame{"board", videoId, 75.9, imagePath, "ocr", {}, 1}).ok());
    // The rows were written straight to the database, so the model knows of them only after these
    // two loads.
    model->loadNotes();
    model->loadCapturedFrames();
    show();
    QTest::qWait(100);

    auto *list = named(QStringLiteral("notesList"));
    ASSERT_TRUE(list->isVisible());
    EXPECT_FALSE(named(QStringLiteral("notesEmptyState"))->isVisible());
    QQuickItem *intro = named(QStringLiteral("note-intro"));
    QQuickItem *proof = named(QStringLiteral("note-proof"));
    QQuickItem *board = named(QStringLiteral("capture-board"));
    EXPECT_LT(intro->y(), proof->y());
    EXPECT_LT(proof->y(), board->y()) << "the note before the capture of the same second";
    auto *proofRow = test::findInVisualTree(proof, QStringLiteral("noteRow"));
    // 75.9 s is shown as 1:15, since 75 = 60 + 15 and the fraction is cut off, not rounded up to
    // 1:16.
    EXPECT_EQ(test::findInVisualTree(proof, QStringLiteral("timeButton"))->property("text").toString(),
              QStringLiteral("[1:15]"));

    // A click on the time seeks; a double click on the text edits and does not seek.
    QTest::mouseClick(&quickWindow(), Qt::LeftButton, {},
                      centreOf(test::findInVisualTree(intro, QStringLiteral("timeButton"))));
    EXPECT_EQ(player->seeks, (std::vector<double>{5}));
    QQuickItem *proofBody = test::findInVisualTree(proof, QStringLiteral("noteBody"));
    QTest::mouseDClick(&quickWindow(), Qt::LeftButton, {}, centreOf(proofBody));
    ASSERT_TRUE(QTest::qWaitFor([&] { return proofRow->property("isEditing").toBool(); }, test::waitCeiling()));
    // Outlasts the double-click interval, so a seek held back by the first click would have
    // arrived by now.
    QTest::qWait(600);
    EXPECT_EQ(player->seeks.size(), 1u) << "the double click did not seek";
    // Sets the pending text directly and does not save it; only the click on the save button
    // further down does.
    proofRow->setProperty("editText", QStringLiteral("The proof uses induction (edited)"));

    // A reload changes nothing of the row being edited.
    model->loadNotes();
    // The same item must still be there, not an equal one: a rebuilt row would lose the unsaved
    // text, and proofRow would point to a deleted item.
    EXPECT_EQ(named(QStringLiteral("note-proof")), proof);
    EXPECT_TRUE(proofRow->property("isEditing").toBool());

    // The pointer over the first row shows its icons.
    QTest::mouseMove(&quickWindow(), centreOf(test::findInVisualTree(intro, QStringLiteral("noteBody"))));
    auto *introRow = test::findInVisualTree(intro, QStringLiteral("noteRow"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return introRow->property("isHovered").toBool(); }, test::waitCeiling()));
    EXPECT_TRUE(test::findInVisualTree(intro, QStringLiteral("hoverIcons"))->isVisible());
    // The row being edited is not under the pointer, so its icons stay hidden.
    EXPECT_FALSE(test::findInVisualTree(proof, QStringLiteral("hoverIcons"))->isVisible());
    QTest::qWait(100);
    test::saveScreenshot(quickWindow(), QStringLiteral("notes-tab-list-hover-and-edit"));

    QTest::mouseClick(&quickWindow(), Qt::LeftButton, {},
                      centreOf(test::findInVisualTree(proof, QStringLiteral("saveEditButton"))));
    EXPECT_FALSE(proofRow->property("isEditing").toBool());
    // Index 1 because the notes are in time order: 5 s, 75.9 s, 3725 s.
    EXPECT_EQ(model->notes()[1].body, QStringLiteral("The proof uses induction (edited)"));

    // The click on the save button took the pointer to the other row, so it has to come back
    // before the delete icon of this one can be used.
    QTest::mouseMove(&quickWindow(), centreOf(test::findInVisualTree(intro, QStringLiteral("noteBody"))));
    QQuickItem *trash = test::findInVisualTree(intro, QStringLiteral("deleteNoteIcon"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return introRow->property("isHovered").toBool(); }, test::waitCeiling()));
    QTest::mouseClick(&quickWindow(), Qt::LeftButton, {}, centreOf(trash));
    EXPECT_EQ(model->notes().size(), 2u);
}

TEST_F(NotesTabTest, CaptureRowsShowTheBadgeOfTheirAnnotationOrElseTheirRecognisedText)
{
    openVideo();
    const QString slide = makeSlide(QStringLiteral("slide.png"), QColor(40, 70, 140));
    // The arguments are id, time, picture, recognised text and annotation. The pictures cover a
    // readable file, no path, a path with no file behind it and a web address; only the readable
    // file is to be shown.
    addCapture("plain", 3, slide, {}, {});
    addCapture("formula", 10, slide, QStringLiteral("ignored when annotated"),
               QStringLiteral("$$E = mc^2$$\n$$\\alpha \\leq \\beta$$"));
    addCapture("chart", 20, QString(), {}, QStringLiteral("Trend: sales rise every year"));
    addCapture("code", 30, home.path() + QStringLiteral("/missing.png"), {},
               QStringLiteral("```python\nprint('hi')\n```"));
    addCapture("summary", 40, QStringLiteral("https://example.com/a.png"), {},
               QStringLiteral("The speaker lists <b>three</b> causes of the war."));
    model->loadCapturedFrames();
    show(900);

    // A null badge marks the row without an annotation. The formula row loses its $$ marks and has
    // its commands turned into α ≤ β, one line for each formula. The code keeps its fence as a
    // single line, and the <b> tags of the summary appear as plain characters.
    const struct {
        const char *id;
        bool hasImage;
        const char *badge;
        QStringList lines;
    } rows[] = {
        {"plain", true, nullptr, {}},
        {"formula", true, "Formula", {QStringLiteral("E = mc^2"), QStringLiteral("α ≤ β")}},
        {"chart", false, "Chart", {QStringLiteral("Trend: sales rise every year")}},
        {"code", false, "Code", {QStringLiteral("```python\nprint('hi')\n```")}},
        {"summary", false, "Summary", {QStringLiteral("The speaker lists <b>three</b> causes of the war.")}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.id);
        QQuickItem *entry = named(QStringLiteral("capture-") + QString::fromUtf8(row.id));
        ASSERT_TRUE(entry);
        // Retried for a while, because a picture may become visible only after it has loaded.
        EXPECT_EVENTUALLY_EQ(test::findInVisualTree(entry, QStringLiteral("captureImage"))->isVisible(), row.hasImage);
        EXPECT_EQ(test::findInVisualTree(entry, QStringLiteral("annotationBlock"))->isVisible(), row.badge != nullptr);
        // Hidden in all five rows: four have no recognised text, and for "formula" the annotation
        // takes its place.
        EXPECT_FALSE(test::findInVisualTree(entry, QStringLiteral("ocrBlock"))->isVisible());
        if (!row.badge)
            continue;
        EXPECT_EQ(test::findInVisualTree(entry, QStringLiteral("annotationBadgeLabel"))->property("text").toString(),
                  QString::fromUtf8(row.badge));
        QStringList shown;
        // Goes through the visual children of the block's first item and keeps only the annotation
        // lines, since the same parent may hold other items.
        for (QQuickItem *child : test::findInVisualTree(entry, QStringLiteral("annotationBlock"))->childItems().first()->childItems()) {
            if (child->objectName() == u"annotationLine")
                shown.append(child->property("text").toString());
        }
        EXPECT_EQ(shown, row.lines);
    }
    // Without a picture the row is its header and its annotation, with no gap between.
    QQuickItem *chart = named(QStringLiteral("capture-chart"));
    EXPECT_LT(chart->height(), 80);

    // A plain capture is its header and picture; the time and the picture both seek.
    QQuickItem *plain = named(QStringLiteral("capture-plain"));
    // The time label seeks at once, while the picture must first wait to see whether a second
    // click follows.
    QTest::mouseClick(&quickWindow(), Qt::LeftButton, {}, centreOf(test::findInVisualTree(plain, QStringLiteral("captureTimeLabel"))));
    EXPECT_EQ(player->seeks, (std::vector<double>{3}));
    QQuickItem *picture = test::findInVisualTree(plain, QStringLiteral("captureImage"));
    QTest::mouseClick(&quickWindow(), Qt::LeftButton, {}, picture->mapToScene(QPointF(30, 30)).toPoint());
    // Read directly after the click, with no wait in between, so the delayed seek cannot have
    // happened yet.
    EXPECT_EQ(player->seeks.size(), 1u) << "the click waits out the double-click interval";
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->seeks.size() == 2; }, test::waitCeiling()));
    EXPECT_EQ(player->seeks.back(), 3);
    QTest::mouseDClick(&quickWindow(), Qt::LeftButton, {}, picture->mapToScene(QPointF(30, 30)).toPoint());
    // Gives a seek held back by the first click time to fire; the count of 2 then shows that the
    // second click cancelled it.
    QTest::qWait(600);
    EXPECT_EQ(player->seeks.size(), 2u) << "a double click does not seek";

    test::saveScreenshot(quickWindow(), QStringLiteral("notes-tab-capture-rows-annotations"));
}

TEST_F(NotesTabTest, ACaptureWithOnlyRecognisedTextShowsItsPreviewAndOpensItsFullText)
{
    openVideo();
    // Five different lines and twelve equal ones. The preview is expected to join the second and
    // fourth lines, passing over the short title and the formula and leaving out what comes later.
    const QString ocr = QStringLiteral("Lecture 7\nThermodynamics and the second law\n"
                                       "dS >= dQ / T\nEntropy never decreases in isolation\n"
                                       "Heat flows from hot bodies to cold ones\n")
                        + QStringLiteral("more words of the slide\n").repeated(12);
    addCapture("ocr", 12, makeSlide(QStringLiteral("board.png"), QColor(30, 110, 60)), ocr, {});
    // Symbols and numbers with no sentence in them: the block and its toggle still appear, but
    // there is no preview.
    addCapture("noise", 50, QString(), QStringLiteral("3.14 2.71 = x"), {});
    model->loadCapturedFrames();
    show(700);
    QTest::qWait(150);

    QQuickItem *row = named(QStringLiteral("capture-ocr"));
    EXPECT_FALSE(test::findInVisualTree(row, QStringLiteral("annotationBlock"))->isVisible());
    EXPECT_EQ(test::findInVisualTree(row, QStringLiteral("ocrPreview"))->property("text").toString(),
              QStringLiteral("Thermodynamics and the second law \u00B7 Entropy never decreases in isolation"));
    QQuickItem *toggle = test::findInVisualTree(row, QStringLiteral("fullTextToggle"));
    // Words are whatever stands between blanks, so "dS >= dQ / T" counts as 5. The last term is
    // twelve lines of 5 words, and the sum is 85.
    EXPECT_EQ(toggle->property("text").toString(), QStringLiteral("Show all text (%1 words)").arg(2 + 5 + 5 + 5 + 8 + 60));
    EXPECT_FALSE(test::findInVisualTree(row, QStringLiteral("fullTextArea"))->isVisible());

    QQuickItem *noise = named(QStringLiteral("capture-noise"));
    EXPECT_FALSE(test::findInVisualTree(noise, QStringLiteral("annotationBlock"))->isVisible()) ;
    EXPECT_TRUE(test::findInVisualTree(noise, QStringLiteral("ocrBlock"))->isVisible());
    EXPECT_EQ(test::findInVisualTree(noise, QStringLiteral("fullTextToggle"))->property("text").toString(),
              QStringLiteral("Show all text (4 words)"));
    EXPECT_FALSE(test::findInVisualTree(noise, QStringLiteral("ocrPreview"))->isVisible());

    test::saveScreenshot(quickWindow(), QStringLiteral("notes-tab-capture-row-ocr-preview"));
    QTest::mouseClick(&quickWindow(), Qt::LeftButton, {}, centreOf(toggle));
    ASSERT_TRUE(QTest::qWaitFor([&] { return test::findInVisualTree(row, QStringLiteral("fullTextArea"))->isVisible(); }, test::waitCeiling()));
    EXPECT_EQ(toggle->property("text").toString(), QStringLiteral("Hide text"));
    QQuickItem *area = test::findInVisualTree(row, QStringLiteral("fullTextArea"));
    // Seventeen lines do not fit, so the height stops at this limit.
    EXPECT_EQ(area->height(), 160) << "a long text scrolls inside its area";
    // The full text keeps its line breaks and the lines the preview left out.
    EXPECT_EQ(test::findInVisualTree(row, QStringLiteral("ocrFullText"))->property("text").toString(), ocr);
    QTest::qWait(100);
    test::saveScreenshot(quickWindow(), QStringLiteral("notes-tab-capture-row-ocr-full-text"));
}

// Each drag starts from the height the last one left, so the order of the pairs matters. Dragging
// up enlarges the box: 40 + 30 = 70, then 570 is held at 200, then 200 - 20 = 180, then a negative
// height is held at 40.
TEST_F(NotesTabTest, DraggingTheInputHandleResizesTheEditorBetweenItsLimits)
{
    show();
    openVideo();
    QQuickItem *handle = named(QStringLiteral("noteInputResizeArea"));
    EXPECT_EQ(handle->cursor().shape(), Qt::SizeVerCursor);
    const std::pair<int, double> drags[] = {{-30, 70}, {-500, 200}, {20, 180}, {900, 40}};
    for (const auto &[translation, height] : drags) {
        SCOPED_TRACE(translation);
        // Taken anew for each drag, because the handle moves when the box is resized.
        const QPoint start = centreOf(handle);
        QTest::mousePress(&quickWindow(), Qt::LeftButton, {}, start);
        // Moves in five steps, as a hand does. For -30 these are offsets of -6, -12, -18, -24 and
        // -30 from the start; adding them up, and not measuring from the press, would give -90.
        for (int step = 1; step <= 5; ++step)
            QTest::mouseMove(&quickWindow(), start + QPoint(0, translation * step / 5));
        QTest::mouseRelease(&quickWindow(), Qt::LeftButton, {}, start + QPoint(0, translation));
        EXPECT_EQ(controller->noteInputHeight(), height);
        // The box follows the controller's height on the next polish, later on a loaded machine.
        QQuickItem *box = named(QStringLiteral("noteEditorBox"));
        // The result of the wait is not checked here, because the comparison below reports the
        // actual height if time runs out.
        QTest::qWaitFor([&] { return box->height() == height; }, test::waitCeiling());
        EXPECT_EQ(box->height(), height);
    }
}

} // namespace
} // namespace quillora
