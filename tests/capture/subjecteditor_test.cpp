/*
 * Tests the notation editor that serves several school subjects, first as a model and then as a
 * QML sheet over a host window. The subject selects the title, icon, palette and preview font,
 * while the text decides whether the placeholder shows and whether inserting is allowed. Palette
 * entries are named by the sign on their face, which symbolIndex() turns into a position; the
 * model tests use that position to fetch the entry and the sheet tests to find its cell. Each
 * opened sheet gets a new spy on its save signal, from which the tests read what was handed over.
 */
#include "capture/subjecteditormodel.h"
#include "sheethost.h"
#include "support/screenshot.h"
#include "support/waitceiling.h"

#include <QFont>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace quillora {
namespace {

using namespace Qt::Literals::StringLiterals;

// The palette position of the entry showing `display`, or -1.
int symbolIndex(Subject subject, const QString &display)
{
    // The palette's order matters beyond this lookup, because the sheet names its cells
    // "symbol:0", "symbol:1" and so on. When two entries share a face, the first is taken.
    const QList<SubjectSymbol> &palette = subjectSymbols(subject);
    for (int i = 0; i < palette.size(); ++i) {
        if (palette[i].display == display)
            return i;
    }
    ADD_FAILURE() << "no entry " << display.toStdString() << " for " << subjectRawValue(subject).toStdString();
    return -1;
}

// What the sheet shows and allows for a starting text and the palette presses after it.
TEST(SubjectEditorModel, PlaceholderAndInsertFollowTheText)
{
    struct Case {
        const char *name;
        Subject subject;
        QString start;
        QStringList presses; // palette faces, in order
        QString text;
        bool placeholder;
        bool canInsert;
    };
    // An empty text shows the placeholder and blocks inserting. Spaces and tabs remove the
    // placeholder but still block, while line breaks alone allow it. The BPM entry brings its own
    // leading space, so 120 becomes "120 BPM"; the func block brings no line break, so it starts
    // right behind the x.
    const Case cases[] = {
        {"an empty start", Subject::physics, u""_s, {}, u""_s, true, false},
        {"spaces only", Subject::physics, u"   "_s, {}, u"   "_s, false, false},
        {"spaces and tabs", Subject::physics, u" \t "_s, {}, u" \t "_s, false, false},
        {"line breaks only", Subject::physics, u"\n\n"_s, {}, u"\n\n"_s, false, true},
        {"spaces around the notation", Subject::chemistry, u" H"_s, {u"\u2082"_s}, u" H\u2082"_s, false, true},
        {"the same sign twice", Subject::music, u""_s, {u"\u266F"_s, u"\u266F"_s}, u"\u266F\u266F"_s, false, true},
        {"a space-led output after a number", Subject::music, u"120"_s, {u"BPM"_s}, u"120 BPM"_s, false, true},
        {"a block on the line of the text before it", Subject::programming, u"x"_s, {u"func"_s},
         u"xfunc () {\n  \n}"_s, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SubjectEditorModel model;
        model.setSubject(c.subject);
        model.setText(c.start);
        for (const QString &face : c.presses) {
            // Both ends of the selection are the current length, so each press appends. The length
            // is taken anew because the press before it added to the text.
            const int end = int(model.text().size());
            // value() returns a default entry for the -1 of an unknown face, so a mistyped sign in
            // the table fails the test without reading outside the list.
            model.insertSymbol(subjectSymbols(c.subject).value(symbolIndex(c.subject, face)), end, end);
        }
        EXPECT_EQ(model.text().toStdString(), c.text.toStdString());
        EXPECT_EQ(model.showsPlaceholder(), c.placeholder);
        EXPECT_EQ(model.canInsert(), c.canInsert);
    }
}

TEST(SubjectEditorModel, ClearEmptiesTheTextAndKeepsTheSubject)
{
    SubjectEditorModel model;
    model.setSubject(Subject::linguistics);
    model.setText(u"\u0259"_s);
    // Attached after the subject is set, so anything it records comes from clear().
    QSignalSpy subjectChanges(&model, &SubjectEditorModel::subjectChanged);
    model.clear();
    EXPECT_TRUE(model.showsPlaceholder());
    EXPECT_FALSE(model.canInsert());
    EXPECT_EQ(model.subject(), Subject::linguistics);
    EXPECT_TRUE(subjectChanges.isEmpty());
}

TEST(SubjectEditorModel, TitleIconPaletteAndPreviewFaceComeFromTheSubject)
{
    struct Case {
        Subject subject;
        QString title;
        QString icon;
        bool monospaced;
        int entries;
    };
    // Programming is the one case here with a monospaced preview, and maths the one with 12
    // entries instead of 24.
    const Case cases[] = {
        {Subject::programming, u"Code Editor"_s, u"chevron.left.forwardslash.chevron.right"_s, true, 24},
        {Subject::physics, u"Physics Editor"_s, u"atom"_s, false, 24},
        {Subject::math, u"Math Editor"_s, u"function"_s, false, 12},
        {Subject::music, u"Music Editor"_s, u"music.note"_s, false, 24},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        SubjectEditorModel model;
        model.setSubject(c.subject);
        EXPECT_EQ(model.title(), c.title);
        EXPECT_EQ(model.icon(), c.icon);
        EXPECT_EQ(model.previewIsMonospaced(), c.monospaced);
        // Asserted because the next line takes the first entry, which an empty list does not have.
        ASSERT_EQ(model.symbols().size(), c.entries);
        EXPECT_EQ(model.symbols().first().value<SubjectSymbol>().id(), subjectSymbols(c.subject).first().id());
    }
}

// The real sheet over a host window.
class SubjectEditorViewTest : public ::testing::Test {
protected:
    // Opens the sheet for a subject and starts a fresh spy for it. A sheet that fails to load
    // comes back as null and leaves the spy as it was, so the tests assert the result first.
    std::unique_ptr<QQuickWindow> openSheet(Subject subject, const QString &text)
    {
        auto sheet = host.open(u"SubjectEditorView.qml"_s,
                               {{u"subject"_s, QVariant::fromValue(subject)}, {u"text"_s, text}});
        if (sheet)
            saves = std::make_unique<QSignalSpy>(sheet.get(), SIGNAL(save(QString)));
        return sheet;
    }
    QQuickItem *item(QQuickWindow &sheet, const QString &name) { return test::namedItem(sheet, name); }
    // Finds the cell of a palette sign. An unknown sign gives the name "symbol:-1", which adds a
    // second failure for the missing item.
    QQuickItem *symbol(QQuickWindow &sheet, Subject subject, const QString &display)
    {
        return item(sheet, u"symbol:"_s + QString::number(symbolIndex(subject, display)));
    }
    QString inputText(QQuickWindow &sheet) { return item(sheet, u"inputField"_s)->property("text").toString(); }

    // Holds the engine the sheets are built in, so it has to outlive them; the sheets are local to
    // each test and go first.
    test::SheetHost host;
    std::unique_ptr<QSignalSpy> saves;
};

TEST_F(SubjectEditorViewTest, TheSheetIsAFixedModalDialogTitledForItsSubject)
{
    auto sheet = openSheet(Subject::physics, {});
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->size(), QSize(450, 520));
    // The window cannot be resized when both limits are the same.
    EXPECT_EQ(sheet->minimumSize(), sheet->maximumSize());
    EXPECT_EQ(sheet->modality(), Qt::WindowModal);
    EXPECT_EQ(sheet->transientParent(), &host.window());
    EXPECT_EQ(item(*sheet, u"sheetTitle"_s)->property("text").toString(), u"Physics Editor"_s);
    EXPECT_EQ(item(*sheet, u"subjectIcon"_s)->property("name").toString(), u"atom"_s);

    QQuickItem *preview = item(*sheet, u"preview"_s);
    // With an empty text the hint is shown by the preview item itself, so its text property does
    // not equal the sheet's text in this state.
    EXPECT_EQ(preview->property("text").toString(), u"Use the symbols below to build notation"_s);
    EXPECT_FALSE(item(*sheet, u"insertButton"_s)->isEnabled());
    // The two boxes are checked against a range and not a fixed height, since the height inside it
    // may vary with the text and font.
    const qreal previewHeight = item(*sheet, u"previewBox"_s)->height();
    EXPECT_GE(previewHeight, 40);
    EXPECT_LE(previewHeight, 80);
    const qreal inputHeight = item(*sheet, u"inputBox"_s)->height();
    EXPECT_GE(inputHeight, 50);
    EXPECT_LE(inputHeight, 80);
}

TEST_F(SubjectEditorViewTest, MathFillsTwoRowsOfSixAndEveryOtherSubjectFourWithoutScrolling)
{
    // Maths stands for the short palette and the other two for the long ones.
    for (Subject subject : {Subject::math, Subject::programming, Subject::music}) {
        SCOPED_TRACE(subjectRawValue(subject).toStdString());
        auto sheet = openSheet(subject, {});
        ASSERT_TRUE(sheet);
        // The grid's shape is derived from where the cells are: equal y values form a row and
        // equal x values a column. With six columns, 12 entries fill 12 / 6 = 2 rows and 24 fill
        // 4.
        std::set<int> rows;
        std::set<int> columns;
        const int entries = int(subjectSymbols(subject).size());
        for (int i = 0; i < entries; ++i) {
            QQuickItem *cell = item(*sheet, u"symbol:"_s + QString::number(i));
            ASSERT_TRUE(cell);
            EXPECT_GE(cell->height(), 42);
            // Rounded, so tiny differences in a computed position do not count as another row or
            // column.
            rows.insert(qRound(cell->y()));
            columns.insert(qRound(cell->x()));
        }
        EXPECT_EQ(columns.size(), 6u);
        EXPECT_EQ(rows.size(), subject == Subject::math ? 2u : 4u);
        QQuickItem *grid = item(*sheet, u"paletteGrid"_s);
        // Content no taller than the area around it has nothing to scroll.
        EXPECT_LE(grid->height(), item(*sheet, u"paletteScroll"_s)->height());
    }
}

TEST_F(SubjectEditorViewTest, APressInsertsAtTheCaretAndTheLabelIsTheTooltip)
{
    auto sheet = openSheet(Subject::chemistry, u"H O"_s);
    ASSERT_TRUE(sheet);
    QQuickItem *field = item(*sheet, u"inputField"_s);
    field->forceActiveFocus();
    // Between the H and the space, so an insertion that ignored the caret and went to the end
    // would be noticed.
    field->setProperty("cursorPosition", 1);

    QQuickItem *subscript = symbol(*sheet, Subject::chemistry, u"\u2082"_s);
    test::clickItem(subscript);
    // The second click proves that the caret moved along: it goes from 1 to 2 and then to 3. If it
    // stayed at 1, the text would look the same, which is why the position is checked as well.
    test::clickItem(subscript);
    EXPECT_EQ(inputText(*sheet), u"H\u2082\u2082 O"_s);
    EXPECT_EQ(sheet->property("text").toString(), u"H\u2082\u2082 O"_s);
    EXPECT_EQ(item(*sheet, u"preview"_s)->property("text").toString(), u"H\u2082\u2082 O"_s);
    EXPECT_EQ(field->property("cursorPosition").toInt(), 3) << "after the inserted symbols";
    // The key goes to the window and arrives in the field, so the clicks on the palette must not
    // have left typing without a target.
    QTest::keyClick(sheet.get(), Qt::Key_X);
    EXPECT_EQ(inputText(*sheet), u"H\u2082\u2082x O"_s);

    test::hoverItem(subscript);
    auto *tip = subscript->findChild<QObject *>(u"toolTip"_s);
    ASSERT_NE(tip, nullptr);
    // Waits for the tooltip up to the ceiling instead of expecting it at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tip->property("visible").toBool(); }, test::waitCeiling()));
    EXPECT_EQ(tip->property("text").toString(), u"subscript 2"_s);
}

TEST_F(SubjectEditorViewTest, AFormulaIsSetApartFromTheTextAroundIt)
{
    auto sheet = openSheet(Subject::physics, u"Energy:"_s);
    ASSERT_TRUE(sheet);
    // Neither the colon before nor the unit after is a space, yet the result has one space on each
    // side of the formula. The caret is not set here; the sheet starts with it at the end of the
    // text.
    test::clickItem(symbol(*sheet, Subject::physics, u"E=mc\u00B2"_s));
    test::clickItem(symbol(*sheet, Subject::physics, u"kg"_s));
    EXPECT_EQ(inputText(*sheet), u"Energy: $$E = mc^2$$ kg"_s);
}

TEST_F(SubjectEditorViewTest, InsertHandsOverTheTextUntrimmedOnceAndCloses)
{
    // Outer spaces and bare line breaks would be lost by trimming, and the tags would be lost if
    // the text were taken as markup.
    for (const QString &text : {u" \u03A9 "_s, u"\n\n"_s, u"<b>x</b>"_s}) {
        SCOPED_TRACE(text.toStdString());
        auto sheet = openSheet(Subject::physics, text);
        ASSERT_TRUE(sheet);
        // The preview shows the text as typed, markup included.
        EXPECT_EQ(item(*sheet, u"preview"_s)->property("text").toString(), text);
        test::clickItem(item(*sheet, u"insertButton"_s));
        // The spy belongs to this sheet alone, so one signal is expected in each round; the
        // assertion also guards the read of the first signal below.
        ASSERT_EQ(saves->size(), 1);
        EXPECT_EQ(saves->at(0).at(0).toString(), text);
        EXPECT_FALSE(sheet->isVisible());
    }
}

TEST_F(SubjectEditorViewTest, SpacesKeepInsertDisabledAndThePreviewBlank)
{
    // A text of spaces is not empty, so the preview shows the spaces and not the hint.
    auto sheet = openSheet(Subject::linguistics, u"  "_s);
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(item(*sheet, u"insertButton"_s)->isEnabled());
    EXPECT_EQ(item(*sheet, u"preview"_s)->property("text").toString(), u"  "_s);
}

TEST_F(SubjectEditorViewTest, ClearThenCancelReportsNothing)
{
    auto sheet = openSheet(Subject::statistics, u"H\u2080"_s);
    ASSERT_TRUE(sheet);
    test::clickItem(item(*sheet, u"clearButton"_s));
    EXPECT_EQ(inputText(*sheet), QString());
    EXPECT_TRUE(sheet->isVisible());
    // Inserting is blocked again after clearing, as on a sheet opened without text.
    EXPECT_FALSE(item(*sheet, u"insertButton"_s)->isEnabled());
    test::clickItem(item(*sheet, u"cancelButton"_s));
    // The spy is read after the window is gone, so a signal sent while closing would be counted
    // too.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet->isVisible(); }, test::waitCeiling()));
    EXPECT_TRUE(saves->isEmpty());
}

TEST_F(SubjectEditorViewTest, EveryOtherWayOfClosingReportsNothing)
{
    const std::function<void(QQuickWindow &)> ways[] = {
        [&](QQuickWindow &sheet) { test::clickItem(item(sheet, u"closeButton"_s)); },
        [&](QQuickWindow &sheet) { QTest::keyClick(&sheet, Qt::Key_Escape); },
        [&](QQuickWindow &sheet) { sheet.close(); }, // the window manager's close
    };
    int way = 0;
    for (const auto &close : ways) {
        // Numbers the ways in the order of the list: 0 is the close button, 1 Escape and 2 the
        // window's own close.
        SCOPED_TRACE(way++);
        auto sheet = openSheet(Subject::economics, u"GDP"_s);
        ASSERT_TRUE(sheet);
        // Escape has to close the sheet even while the text field holds the focus.
        item(*sheet, u"inputField"_s)->forceActiveFocus();
        close(*sheet);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet->isVisible(); }, test::waitCeiling()));
        EXPECT_TRUE(saves->isEmpty());
    }
}

// The family fontconfig gives for a generic name ("serif", "monospace").
QString familyFor(const QString &generic, QFont::StyleHint hint)
{
    QFont font(generic);
    font.setStyleHint(hint);
    // QFont::family() would just repeat the generic name that was asked for; QFontInfo reports the
    // family actually used.
    return QFontInfo(font).family();
}

TEST_F(SubjectEditorViewTest, CodePreviewsUprightInMonospaceAndOtherSubjectsInSerifItalics)
{
    const QString monospace = familyFor(u"monospace"_s, QFont::Monospace);
    const QString serif = familyFor(u"serif"_s, QFont::Serif);
    // If both generic names led to the same family, the comparison below could not tell the two
    // previews apart, so the test stops here.
    ASSERT_NE(monospace, serif);
    for (Subject subject : {Subject::programming, Subject::physics}) {
        SCOPED_TRACE(subjectRawValue(subject).toStdString());
        auto sheet = openSheet(subject, u"x"_s);
        ASSERT_TRUE(sheet);
        const QFont font = item(*sheet, u"preview"_s)->property("font").value<QFont>();
        const bool code = subject == Subject::programming;
        EXPECT_EQ(font.italic(), !code);
        // Both sides are resolved through QFontInfo, so the result does not depend on which fonts
        // the machine has for the generic names.
        EXPECT_EQ(QFontInfo(font).family(), code ? monospace : serif);
    }
}

// Counts the pixels of `item` that stand out from the cell's own fill.
int inkedPixels(const QImage &frame, QQuickItem *item, qreal scale)
{
    // Items are measured in logical units and the grabbed frame in device pixels. At a scale of 2,
    // an item at x = 10 with a width of 30 covers the pixels from 20 on, 60 wide.
    const QRectF area = item->mapRectToScene(item->boundingRect());
    const QRect pixels(qRound(area.x() * scale), qRound(area.y() * scale), qRound(area.width() * scale),
                       qRound(area.height() * scale));
    const QImage cell = frame.copy(pixels);
    // Taken one pixel in from the corner as the background colour, so the sign must not reach that
    // spot.
    const QRgb fill = cell.pixel(1, 1);
    // A pixel counts when its grey value differs from the fill by more than 60 of 255. With a fill
    // of 240, a pixel of 100 counts and a pale edge of 190 does not.
    int inked = 0;
    for (int y = 0; y < cell.height(); ++y) {
        for (int x = 0; x < cell.width(); ++x)
            inked += qAbs(qGray(cell.pixel(x, y)) - qGray(fill)) > 60 ? 1 : 0;
    }
    return inked;
}

// Music's clefs are zero-width marks in the one font that has them, and IPA letters
// come from another font than the Latin ones: every face of every palette must show.
TEST_F(SubjectEditorViewTest, EveryPaletteFaceIsDrawnInsideItsCell)
{
    for (Subject subject : allSubjects) {
        SCOPED_TRACE(subjectRawValue(subject).toStdString());
        auto sheet = openSheet(subject, {});
        ASSERT_TRUE(sheet);
        // One picture serves all cells of the sheet, taken before the loop since nothing changes
        // between them.
        const QImage frame = sheet->grabWindow();
        const qreal scale = sheet->devicePixelRatio();
        const QList<SubjectSymbol> &palette = subjectSymbols(subject);
        for (int i = 0; i < palette.size(); ++i) {
            SCOPED_TRACE(palette[i].label.toStdString());
            // The face is searched for inside its cell, because each cell has a child of that same
            // name.
            QQuickItem *face =
                item(*sheet, u"symbol:"_s + QString::number(i))->findChild<QQuickItem *>(u"face"_s);
            ASSERT_NE(face, nullptr);
            // The dot bond and the stress marks are only a few pixels; a missing sign is none.
            EXPECT_GT(inkedPixels(frame, face, scale), 0);
        }
    }
}

TEST_F(SubjectEditorViewTest, ScreenshotOfTheMusicEditor)
{
    auto sheet = openSheet(Subject::music, u"Intro: "_s);
    ASSERT_TRUE(sheet);
    // U+1D110 lies outside the basic plane and takes two UTF-16 units, so the caret has to move by
    // two there; otherwise the following mf would split the sign.
    for (const QString &sign : {u"\u2669"_s, u"\u266B"_s, u"\u266F"_s, u"\U0001D110"_s, u"mf"_s})
        test::clickItem(symbol(*sheet, Subject::music, sign));
    EXPECT_EQ(inputText(*sheet), u"Intro: \u2669\u266B\u266F\U0001D110mf"_s);
    test::saveScreenshot(*sheet, u"subject-editor-music"_s);
}

TEST_F(SubjectEditorViewTest, ScreenshotOfTheCodeEditor)
{
    auto sheet = openSheet(Subject::programming, u"n = 0"_s);
    ASSERT_TRUE(sheet);
    test::clickItem(symbol(*sheet, Subject::programming, u"for"_s));
    test::clickItem(symbol(*sheet, Subject::programming, u"//"_s));
    // Code blocks are not set apart as formulas are: the loop follows the 0 directly and the
    // comment sign follows the closing brace.
    EXPECT_EQ(inputText(*sheet), u"n = 0for i in  {\n  \n}// "_s);
    EXPECT_TRUE(item(*sheet, u"insertButton"_s)->isEnabled());
    test::saveScreenshot(*sheet, u"subject-editor-code"_s);
}

} // namespace
} // namespace quillora
