/*
 * Checks how LaTeX becomes plain readable text in two styles, a compact one for capture rows and a
 * looser one for the editor preview. The single-formula functions are tested first, on the same
 * input side by side, so that differences between the styles are deliberate and visible. Then
 * comes the splitter that cuts a text into formulas at double dollars. The last test runs the
 * functions that return a list of lines for a whole text, where splitting and reading come
 * together.
 */
#include "capture/readablelatex.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

using namespace Qt::Literals::StringLiterals;

// Each formula with its capture-row reading and its editor-preview reading side by side.
TEST(ReadableLatex, CaptureRowAndPreviewReadings)
{
    // The same formula goes through both functions, so a change to a replacement they have in
    // common shows up in both columns.
    struct Case {
        QString formula;
        QString captureRow;
        QString preview;
    };
    const Case cases[] = {
        // matrices
        {u"\\begin{bmatrix} a & b \\\\ c & d \\end{bmatrix}"_s, u"[a b; c d]"_s, u"[ a, b ;  c, d ]"_s},
        {u"\\begin{vmatrix} a & b \\\\ c & d \\end{vmatrix}"_s, u"[a b; c d]"_s, u"| a, b ;  c, d |"_s},
        {u"\\begin{pmatrix} 1 \\\\ 2 \\end{pmatrix}"_s, u"[1; 2]"_s, u"beginpmatrix 1 ;  2 endpmatrix"_s},
        {u"\\begin{matrix} 1 & 2 \\end{bmatrix}"_s, u"[1 2]"_s, u"beginmatrix 1, 2 ]"_s},
        {u"\\begin{bmatrix} x \\\\ y \\\\ \\end{bmatrix}"_s, u"[x; y]"_s, u"[ x ;  y ;  ]"_s},
        {u"\\det\\begin{vmatrix}  \\end{vmatrix}"_s, u"det[]"_s, u"det|  |"_s},
        {u"A = \\begin{bmatrix} 1 \\end{bmatrix}, B = \\begin{bmatrix} 2 & 3 \\end{bmatrix}"_s,
         u"A = [1], B = [2 3]"_s, u"A = [ 1 ], B = [ 2, 3 ]"_s},
        // arrows
        {u"x \\rightarrow y"_s, u"x \u2192 y"_s, u"x \u2192 y"_s},
        {u"x \\to y"_s, u"x \u2192 y"_s, u"x \u2192 y"_s},
        {u"\\leftarrow"_s, u"arrow"_s, u"arrow"_s},
        {u"p \\Rightarrow q"_s, u"p \u21D2 q"_s, u"p \u21D2 q"_s},
        // sums and integrals, the thin space
        {u"\\sum_{i=1}^{n} x_i"_s, u"\u03A3_i=1^n x_i"_s, u"\u03A3_i=1^n x_i"_s},
        {u"\\int_{a}^{b} f(x) \\, dx"_s, u"\u222B_a^b f(x)  dx"_s, u"\u222B_a^b f(x)  dx"_s},
        {u"\\int_0^\\infty \\in"_s, u"\u222B_0^\u221E \u2208"_s, u"\u222B_0^\u221E \u2208"_s},
        // left and right
        {u"\\left\\| v \\right\\|"_s, u"| v |"_s, u"| v |"_s},
        {u"\\left( x \\right)"_s, u"( x )"_s, u"( x )"_s},
        // a bare ampersand
        {u"a&b"_s, u"a&b"_s, u"a&b"_s},
        // commands only one reading knows
        {u"\\vec{v}"_s, u"v"_s, u"vecv"_s},
        {u"\\Omega"_s, u"Omega"_s, u"\u03A9"_s},
        {u"\\iint"_s, u"iint"_s, u"\u222C"_s},
        {u"\\text{if } x"_s, u"if  x"_s, u"textif  x"_s},
        {u"\\sum \\Sigma"_s, u"\u03A3 \u03A3"_s, u"\u03A3 \u03A3"_s},
        // bold
        {u"A\\mathbf{x} = \\mathbf{b}"_s, u"Ax = b"_s, u"Ax = b"_s},
        // what the chains leave alone
        {u"x^{2} + \\epsilon \\mathbb{R}"_s, u"x^2 + epsilon mathbbR"_s, u"x^2 + epsilon mathbbR"_s},
        {u"\\inf"_s, u"\u2208f"_s, u"\u2208f"_s},
        {u"a \\leq b\nc"_s, u"a \u2264 b\nc"_s, u"a \u2264 b\nc"_s},
        // braces only, a row break alone
        {u"{ }"_s, u""_s, u""_s},
        {u"\\\\"_s, u""_s, u";"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.formula.toStdString());
        EXPECT_EQ(readableLatex(c.formula).toStdString(), c.captureRow.toStdString());
        EXPECT_EQ(latexPreviewText(c.formula).toStdString(), c.preview.toStdString());
    }
}

// The parenthesis a fraction or a root opens is closed where its group's brace closes.
TEST(ReadableLatex, ClosingBracesOfFractionsAndRootsBecomeParentheses)
{
    // Both readings are expected to agree in this table except for the matrix row, where the
    // brackets and cell separators differ.
    struct Case {
        const char *name;
        QString formula;
        QString captureRow;
        QString preview;
    };
    // A closing brace has to be matched to the group it ends. In \sqrt{\frac{a}{b}} the first of
    // the two last braces closes the denominator and the second closes the root. In
    // \frac{1}{x^{2}} the inner pair vanishes without parentheses and the outer one still closes
    // the fraction. A group left open gets no closing parenthesis, and \frac without braces only
    // loses its backslash.
    const Case cases[] = {
        {"a plain fraction", u"\\frac{a}{b}"_s, u"(a)/(b)"_s, u"(a)/(b)"_s},
        {"a root", u"\\sqrt{x}"_s, u"\u221A(x)"_s, u"\u221A(x)"_s},
        {"a fraction inside a root", u"\\sqrt{\\frac{a}{b}}"_s, u"\u221A((a)/(b))"_s, u"\u221A((a)/(b))"_s},
        {"a root inside a fraction", u"x = \\frac{-b \\pm \\sqrt{b^2 - 4ac}}{2a}"_s,
         u"x = (-b \u00B1 \u221A(b^2 - 4ac))/(2a)"_s, u"x = (-b \u00B1 \u221A(b^2 - 4ac))/(2a)"_s},
        {"a derivative", u"\\frac{d}{dx} f"_s, u"(d)/(dx) f"_s, u"(d)/(dx) f"_s},
        {"groups nested in the denominator", u"\\frac{1}{x^{2}}"_s, u"(1)/(x^2)"_s, u"(1)/(x^2)"_s},
        {"an unclosed group", u"\\frac{a}{b"_s, u"(a)/(b"_s, u"(a)/(b"_s},
        {"an unclosed root", u"\\sqrt{x"_s, u"\u221A(x"_s, u"\u221A(x"_s},
        {"no braced groups", u"\\frac12"_s, u"frac12"_s, u"frac12"_s},
        {"a fraction in a matrix", u"\\begin{bmatrix} \\frac{1}{2} & 0 \\end{bmatrix}"_s, u"[(1)/(2) 0]"_s,
         u"[ (1)/(2), 0 ]"_s},
        {"an escaped brace is no group brace", u"\\sqrt{\\}x}"_s, u"\u221A(x)"_s, u"\u221A(x)"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readableLatex(c.formula).toStdString(), c.captureRow.toStdString());
        EXPECT_EQ(latexPreviewText(c.formula).toStdString(), c.preview.toStdString());
    }
}

TEST(ReadableLatex, AFormulaHoldingPrivateUseCharactersKeepsThem)
{
    // These code points have no standard meaning, which makes them tempting as temporary markers
    // during conversion. One stands before, one inside and one after the root, so a marker that
    // clashed with the input would show here.
    const QString formula = u"\uE000\\sqrt{\uE001}\uE002"_s;
    EXPECT_EQ(readableLatex(formula), u"\uE000\u221A(\uE001)\uE002"_s);
}

TEST(SplitFormulas, CutsAtDoubleDollarsOnly)
{
    struct Case {
        const char *name;
        QString text;
        QStringList pieces;
    };
    // Pieces are trimmed and blank ones dropped. The first text is cut at four markers into five
    // pieces; the one before the first marker is empty and the one between the formulas is a line
    // break, so three remain. U+2028, the line separator, counts as white space too.
    const Case cases[] = {
        {"three pieces", u"$$2x - y = 0$$\n$$-x + 2y = 3$$\nLinear combination"_s,
         {u"2x - y = 0"_s, u"-x + 2y = 3"_s, u"Linear combination"_s}},
        {"a single dollar is no separator", u"$x$"_s, {u"$x$"_s}},
        {"a blank text", u" \n\t\u2028"_s, {}},
        {"only markers", u"$$ $$\n$$$$"_s, {}},
        {"no markers", u"  a + b \n"_s, {u"a + b"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitFormulas(c.text), c.pieces);
    }
}

// The vision prompt's example answer, as a capture row and the editor preview show it.
TEST(LatexLines, ReadEachFormulaAndDropEmptyOnes)
{
    // The last formula holds just a pair of braces. It is not blank when the text is split and
    // becomes empty only once it is read, so blank lines have to be dropped after the reading as
    // well.
    const QString answer = u"$$2x - y = 0$$\n$$-x + 2y = 3$$\n$$x \\begin{bmatrix} 2 \\\\ -1 \\end{bmatrix} + y "
                           u"\\begin{bmatrix} 1 \\\\ 2 \\end{bmatrix} = \\begin{bmatrix} 0 \\\\ 3 \\end{bmatrix}$$\n"
                           u"Linear combination of columns\n$${ }$$"_s;
    EXPECT_EQ(latexDisplayLines(answer), (QStringList{u"2x - y = 0"_s, u"-x + 2y = 3"_s,
                                                      u"x [2; -1] + y [1; 2] = [0; 3]"_s,
                                                      u"Linear combination of columns"_s}));
    EXPECT_EQ(latexPreviewLines(answer), (QStringList{u"2x - y = 0"_s, u"-x + 2y = 3"_s,
                                                      u"x [ 2 ;  -1 ] + y [ 1 ;  2 ] = [ 0 ;  3 ]"_s,
                                                      u"Linear combination of columns"_s}));
    // A text without content gives an empty list and not a list with one empty line.
    EXPECT_TRUE(latexDisplayLines(u"$$ $$"_s).isEmpty());
}

} // namespace
} // namespace quillora
