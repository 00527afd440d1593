/*
 * Tests the maths formula editor at three levels: the static symbol palette, the model that holds
 * the LaTeX text, and the real QML sheet shown over a host window. The palette tests check labels,
 * LaTeX and category sizes, and the later tests pick their symbols by those labels. The model
 * tests set a text, insert symbols and read back placeholder, save state and preview. The sheet
 * tests drive the same behaviour through clicks and keys, and read the result from named items and
 * from a spy on the save signal, which openSheet() has to attach before a test reads it.
 */
#include "capture/matheditormodel.h"
#include "sheethost.h"
#include "support/screenshot.h"
#include "support/waitceiling.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace quillora {
namespace {

using namespace Qt::Literals::StringLiterals;

// Positions in the list of category names that the palette test pins: Common is 0, Greek 1 and
// Operators 2, so Matrices comes to 3. Reordering the categories means changing these numbers too.
constexpr int kMatrices = 3;
constexpr int kCalculus = 4;
constexpr int kTemplates = 5;

// Searches one category from its start and returns the first entry with the label. The reference
// points into the list that symbolsForCategory() gives, so that list has to outlive the call.
const MathSymbol &entry(int category, const QString &label)
{
    for (const MathSymbol &symbol : MathEditorModel::symbolsForCategory(category)) {
        if (symbol.label == label)
            return symbol;
    }
    // Static, so the reference is still valid after the return. A wrong label records a failure
    // and the caller goes on with an empty entry.
    static const MathSymbol none;
    ADD_FAILURE() << "no entry " << label.toStdString() << " in category " << category;
    return none;
}

// Pins the order of the categories as well as their contents, because the rest of the tests
// address a category by its number.
TEST(MathPalette, SixCategoriesOfSymbolsInTheirOrder)
{
    MathEditorModel model;
    EXPECT_EQ(model.categories(),
              QStringList({u"Common"_s, u"Greek"_s, u"Operators"_s, u"Matrices"_s, u"Calculus"_s, u"Templates"_s}));
    // One size for each category, in the order of the names above; the loop bound of 6 has to
    // match this array.
    const int sizes[] = {18, 18, 18, 12, 18, 12};
    for (int category = 0; category < 6; ++category) {
        SCOPED_TRACE(category);
        const QList<MathSymbol> &symbols = MathEditorModel::symbolsForCategory(category);
        EXPECT_EQ(symbols.size(), sizes[category]);
        // Labels must be unique within a category: entry() stops at the first match, and the
        // sheet's buttons are looked up as "symbol:" plus the label, so a second one could not be
        // reached.
        std::set<QString> labels;
        for (const MathSymbol &symbol : symbols)
            EXPECT_TRUE(labels.insert(symbol.label).second) << "label twice: " << symbol.label.toStdString();
    }
    // One below the first index, one past the last and one far outside: each has to give an empty
    // list.
    for (int outside : {-1, 6, 100})
        EXPECT_TRUE(MathEditorModel::symbolsForCategory(outside).isEmpty()) << outside;

    // First and last of each list, and the entries whose text is easy to get wrong.
    struct Case {
        int category;
        QString label;
        QString display;
        QString latex;
        // Counts characters back from the end of the LaTeX. For \frac{}{} with 3, 9 - 3 = 6 is the
        // place between the first pair of braces; for \sum_{i=}^{} with 4, 12 - 4 = 8 is just
        // after the equals sign.
        int cursorOffset;
    };
    const Case cases[] = {
        {0, u"equals"_s, u"="_s, u" = "_s, 0},
        {0, u"power"_s, u"\u207F"_s, u"^{}"_s, 1},
        {0, u"subscript"_s, u"\u208D\u2099\u208E"_s, u"_{}"_s, 1},
        {0, u"fraction"_s, u"a/b"_s, u"\\frac{}{}"_s, 3},
        {0, u"implies"_s, u"\u21D2"_s, u" \\Rightarrow "_s, 0},
        {1, u"Sigma"_s, u"\u03A3"_s, u"\\Sigma"_s, 0},
        {2, u"sum"_s, u"\u03A3"_s, u"\\sum_{i=}^{}"_s, 4},
        {2, u"forall"_s, u"\u2200"_s, u"\\forall "_s, 0},
        {2, u"sim"_s, u"\u223C"_s, u" \\sim "_s, 0},
        {3, u"determinant"_s, u"det"_s, u"\\det\\begin{vmatrix}  \\end{vmatrix}"_s, 14},
        {3, u"transpose"_s, u"A\u1D40"_s, u"^{T}"_s, 0},
        {3, u"inverse"_s, u"A\u207B\u00B9"_s, u"^{-1}"_s, 0},
        {3, u"norm"_s, u"\u2016 \u2016"_s, u"\\left\\|  \\right\\|"_s, 9},
        {3, u"inner prod"_s, u"\u27E8,\u27E9"_s, u"\\langle , \\rangle"_s, 9},
        {4, u"integral"_s, u"\u222B"_s, u"\\int_{a}^{b} \\, dx"_s, 5},
        {4, u"double int"_s, u"\u222C"_s, u"\\iint "_s, 0},
        {4, u"exp"_s, u"exp"_s, u"e^{}"_s, 1},
        {5, u"linear system"_s, u"Ax=b"_s, u"$$A\\mathbf{x} = \\mathbf{b}$$"_s, 0},
        {5, u"expected val"_s, u"E[X]"_s, u"$$E[X] = \\sum_{i} x_i P(x_i)$$"_s, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        const MathSymbol &symbol = entry(c.category, c.label);
        EXPECT_EQ(symbol.display, c.display);
        // Compared as std::string so that a failure prints readable text instead of a list of
        // QChar values.
        EXPECT_EQ(symbol.latex.toStdString(), c.latex.toStdString());
        EXPECT_EQ(symbol.cursorOffset, c.cursorOffset);
    }
    // entry() finds a label wherever it stands, so the order within a list needs a check by
    // position.
    EXPECT_EQ(MathEditorModel::symbolsForCategory(0).first().label, u"equals"_s);
    EXPECT_EQ(MathEditorModel::symbolsForCategory(5).last().label, u"expected val"_s);
}

// What the sheet shows and allows for a starting text and the palette clicks after it.
TEST(MathEditorModel, PreviewPlaceholderAndSaveFollowTheText)
{
    // One palette press. The label is UTF-8 and is converted before the lookup, since some labels
    // hold signs such as the multiplication sign.
    struct Click {
        int category;
        const char *label;
    };
    struct Case {
        const char *name;
        QString start;
        std::vector<Click> clicks;
        QString text;
        bool placeholder;
        bool canSave;
        QStringList preview;
    };
    // The placeholder belongs to a truly empty text, so a single space already removes it. Saving
    // needs more than spaces and tabs, yet line breaks alone are enough. Joined templates get one
    // space after each formula, and the preview then cuts that text at the double dollars into two
    // lines.
    const Case cases[] = {
        {"an empty formula", u""_s, {}, u""_s, true, false, {}},
        {"spaces only", u"   "_s, {}, u"   "_s, false, false, {}},
        {"spaces and tabs", u" \t "_s, {}, u" \t "_s, false, false, {}},
        {"line breaks only", u"\n\n"_s, {}, u"\n\n"_s, false, true, {}},
        {"equals then not equal", u""_s, {{0, "equals"}, {0, "not equal"}}, u" =  \\neq "_s, false, true,
         {u"=  \u2260"_s}},
        {"the 2\u00D72 matrix", u""_s, {{kMatrices, "2\u00D72 matrix"}},
         u"\\begin{bmatrix} a & b \\\\ c & d \\end{bmatrix}"_s, false, true, {u"[ a, b ;  c, d ]"_s}},
        {"two templates joined", u""_s, {{kTemplates, "linear system"}, {kTemplates, "eigenvalue"}},
         u"$$A\\mathbf{x} = \\mathbf{b}$$ $$A\\mathbf{v} = \\lambda \\mathbf{v}$$ "_s, false, true,
         {u"Ax = b"_s, u"Av = \u03BB v"_s}},
        {"a click after a typed text", u"x"_s, {{kCalculus, "to zero"}}, u"x\\to 0"_s, false, true,
         {u"x\u2192 0"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MathEditorModel model;
        model.setLatexText(c.start);
        for (const Click &click : c.clicks) {
            // Start and end are both the length of the text, which means a caret at the end with
            // nothing selected. It is read again for each click because the previous insertion
            // made the text longer.
            const int end = int(model.latexText().size());
            model.insertSymbol(entry(click.category, QString::fromUtf8(click.label)), end, end);
        }
        EXPECT_EQ(model.latexText().toStdString(), c.text.toStdString());
        EXPECT_EQ(model.showsPlaceholder(), c.placeholder);
        EXPECT_EQ(model.canSave(), c.canSave);
        EXPECT_EQ(model.previewLines(), c.preview);
    }
}

TEST(MathEditorModel, ChoosingACategoryChangesTheGridOnly)
{
    MathEditorModel model;
    model.setLatexText(u"x"_s);
    // Attached after the text is set, so the spy counts changes caused by the category switch and
    // not the set-up.
    QSignalSpy textChanges(&model, &MathEditorModel::latexTextChanged);
    model.setSelectedCategory(kMatrices);
    EXPECT_EQ(model.symbols().size(), 12);
    // The grid receives its entries as QVariants, so a MathSymbol has to be unpacked before its
    // label can be read.
    EXPECT_EQ(model.symbols().first().value<MathSymbol>().label, u"2\u00D72 matrix"_s);
    EXPECT_EQ(model.latexText(), u"x"_s);
    EXPECT_TRUE(textChanges.isEmpty());
    // Clearing is the reverse case: the text goes and the chosen category stays.
    model.clear();
    EXPECT_TRUE(model.showsPlaceholder());
    EXPECT_EQ(model.selectedCategory(), kMatrices);
}

// The real sheet over a host window.
class MathEditorViewTest : public ::testing::Test {
protected:
    // Opens the sheet with a starting text and watches its save signal. Each call replaces the
    // spy, so counts start from zero for every sheet. After a failed load the result is null,
    // which is why the tests assert it before going on.
    std::unique_ptr<QQuickWindow> openSheet(const QString &text)
    {
        auto sheet = host.open(u"MathEditorView.qml"_s, {{u"latexText"_s, text}});
        if (sheet)
            saves = std::make_unique<QSignalSpy>(sheet.get(), SIGNAL(save(QString)));
        return sheet;
    }
    QQuickItem *item(QQuickWindow &sheet, const QString &name) { return test::namedItem(sheet, name); }
    // Reads the field itself and not the sheet's latexText property, so a test can compare the two
    // and notice when they drift apart.
    QString fieldText(QQuickWindow &sheet) { return item(sheet, u"latexField"_s)->property("text").toString(); }
    void chooseCategory(QQuickWindow &sheet, int index)
    {
        // Sets the bar's index directly instead of clicking a tab, then runs the event loop for 50
        // ms so the grid can change before a test looks up a symbol in it.
        item(sheet, u"categoryBar"_s)->setProperty("currentIndex", index);
        QTest::qWait(50);
    }

    // Owns the engine and the parent window. The tests keep their sheets in local variables, so a
    // sheet is destroyed before the host it was built from.
    test::SheetHost host;
    std::unique_ptr<QSignalSpy> saves;
};

TEST_F(MathEditorViewTest, TheSheetIsAFixedModalDialogOverItsHost)
{
    auto sheet = openSheet({});
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->size(), QSize(500, 580));
    // Equal minimum and maximum sizes are what keep the window from being resized.
    EXPECT_EQ(sheet->minimumSize(), QSize(500, 580));
    EXPECT_EQ(sheet->maximumSize(), QSize(500, 580));
    EXPECT_EQ(sheet->modality(), Qt::WindowModal);
    EXPECT_TRUE(sheet->flags().testFlag(Qt::Dialog));
    // Modality and stacking both depend on this link to the window that opened the sheet.
    EXPECT_EQ(sheet->transientParent(), &host.window());
    EXPECT_EQ(sheet->title(), u"Math Formula Editor"_s);
    EXPECT_EQ(item(*sheet, u"sheetTitle"_s)->property("text").toString(), u"Math Formula Editor"_s);
    EXPECT_TRUE(item(*sheet, u"previewPlaceholder"_s)->isVisible());
    EXPECT_FALSE(item(*sheet, u"saveButton"_s)->isEnabled());
    EXPECT_LE(item(*sheet, u"paletteScroll"_s)->height(), 180);
    EXPECT_GE(item(*sheet, u"symbol:equals"_s)->height(), 44);
    test::saveScreenshot(*sheet, u"math-editor-empty"_s);
}

// Covers the caret at the end and at the start, then typing, to show that an insertion leaves the
// caret where the next key belongs.
TEST_F(MathEditorViewTest, APaletteClickInsertsAtTheCaretAndTypingGoesOnAfterIt)
{
    auto sheet = openSheet(u"x + "_s);
    ASSERT_TRUE(sheet);
    QQuickItem *field = item(*sheet, u"latexField"_s);
    EXPECT_EQ(field->property("cursorPosition").toInt(), 4) << "the caret starts at the end";
    field->forceActiveFocus();

    // At the end, then at the start: each goes where the caret is, which moves past it.
    test::clickItem(item(*sheet, u"symbol:fraction"_s));
    // The caret was at 4 and \frac{}{} has 9 characters, so it lands at 13, behind the whole
    // symbol and not between its braces.
    EXPECT_EQ(fieldText(*sheet), u"x + \\frac{}{}"_s);
    EXPECT_EQ(field->property("cursorPosition").toInt(), 13);
    field->setProperty("cursorPosition", 0);
    test::clickItem(item(*sheet, u"symbol:fraction"_s));
    EXPECT_EQ(fieldText(*sheet), u"\\frac{}{}x + \\frac{}{}"_s);
    EXPECT_EQ(field->property("cursorPosition").toInt(), 9) << "after the symbol";
    // The sheet's own property has to follow the field after a palette click, and again after
    // typing below.
    EXPECT_EQ(sheet->property("latexText").toString(), fieldText(*sheet));

    // Typing goes on after the inserted symbol, and the preview follows it.
    QTest::keyClick(sheet.get(), Qt::Key_Y);
    EXPECT_EQ(fieldText(*sheet).toStdString(), "\\frac{}{}yx + \\frac{}{}");
    EXPECT_EQ(sheet->property("latexText").toString(), u"\\frac{}{}yx + \\frac{}{}"_s);
}

TEST_F(MathEditorViewTest, HoveringAnEntryShowsItsLatexAsTheTooltip)
{
    auto sheet = openSheet({});
    ASSERT_TRUE(sheet);
    // The sheet starts on the first category, and the integral belongs to Calculus.
    chooseCategory(*sheet, kCalculus);
    QQuickItem *integral = item(*sheet, u"symbol:integral"_s);
    ASSERT_TRUE(integral);
    test::hoverItem(integral);
    auto *tip = integral->findChild<QObject *>(u"toolTip"_s);
    ASSERT_NE(tip, nullptr);
    // Polled up to a ceiling, because the tooltip need not be visible at the moment the pointer
    // arrives.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tip->property("visible").toBool(); }, test::waitCeiling()));
    EXPECT_EQ(tip->property("text").toString(), u"\\int_{a}^{b} \\, dx"_s);
}

TEST_F(MathEditorViewTest, SaveHandsOverTheTextUntrimmedOnceAndCloses)
{
    // Outer spaces, bare line breaks and dollar markers are the parts that trimming or formula
    // splitting would remove.
    for (const QString &text : {u" x "_s, u"\n\n"_s, u"$$a$$"_s}) {
        SCOPED_TRACE(text.toStdString());
        auto sheet = openSheet(text);
        ASSERT_TRUE(sheet);
        test::clickItem(item(*sheet, u"saveButton"_s));
        // Asserted, because the next line reads the first recorded signal and would index an empty
        // spy otherwise.
        ASSERT_EQ(saves->size(), 1);
        EXPECT_EQ(saves->at(0).at(0).toString(), text);
        EXPECT_FALSE(sheet->isVisible());
    }
}

TEST_F(MathEditorViewTest, ClearEmptiesTheTextAndKeepsTheSheetOpen)
{
    auto sheet = openSheet(u"x^2"_s);
    ASSERT_TRUE(sheet);
    test::clickItem(item(*sheet, u"clearButton"_s));
    // The field, the preview and the save button all have to return to the state of a newly opened
    // empty sheet.
    EXPECT_EQ(fieldText(*sheet), QString());
    EXPECT_TRUE(item(*sheet, u"previewPlaceholder"_s)->isVisible());
    EXPECT_FALSE(item(*sheet, u"saveButton"_s)->isEnabled());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(saves->isEmpty());
}

TEST_F(MathEditorViewTest, EveryOtherWayOfClosingReportsNothing)
{
    const std::function<void(QQuickWindow &)> ways[] = {
        [&](QQuickWindow &sheet) { test::clickItem(item(sheet, u"closeButton"_s)); },
        [&](QQuickWindow &sheet) { test::clickItem(item(sheet, u"cancelButton"_s)); },
        [&](QQuickWindow &sheet) { QTest::keyClick(&sheet, Qt::Key_Escape); },
        [&](QQuickWindow &sheet) { sheet.close(); }, // the window manager's close
    };
    int way = 0;
    for (const auto &close : ways) {
        // The number in a failure message is the position in the list above: 0 is the close
        // button, 1 cancel, 2 Escape and 3 the window's own close.
        SCOPED_TRACE(way++);
        auto sheet = openSheet(u"x"_s);
        ASSERT_TRUE(sheet);
        // Puts the focus in the text field, so Escape is tested from where a user would be typing.
        item(*sheet, u"latexField"_s)->forceActiveFocus();
        close(*sheet);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet->isVisible(); }, test::waitCeiling()));
        EXPECT_TRUE(saves->isEmpty());
    }
}

TEST_F(MathEditorViewTest, ScreenshotsOfTwoFormulasAndTheMatrices)
{
    auto sheet = openSheet({});
    ASSERT_TRUE(sheet);
    chooseCategory(*sheet, kTemplates);
    // Two templates in a row make two formulas, which gives the preview more than one line to lay
    // out for the picture.
    test::clickItem(item(*sheet, u"symbol:quadratic"_s));
    test::clickItem(item(*sheet, u"symbol:eigenvalue"_s));
    QQuickItem *lines = item(*sheet, u"previewLines"_s);
    EXPECT_TRUE(lines->isVisible());
    test::saveScreenshot(*sheet, u"math-editor-two-formulas"_s);

    chooseCategory(*sheet, kMatrices);
    EXPECT_TRUE(item(*sheet, u"symbol:identity"_s));
    test::saveScreenshot(*sheet, u"math-editor-matrices"_s);
}

} // namespace
} // namespace quillora
