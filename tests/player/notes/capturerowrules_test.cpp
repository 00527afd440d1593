/*
 * Checks, with fixed inputs and results, how capture text and image paths are turned into what a
 * capture row shows. The rules are plain functions of their arguments, so the tests share no state
 * and can run in any order. Tables place rows on both sides of a limit, so that a shift by one
 * character fails. The preview test leans on the readable-line rule tested before it, and the
 * badge test feeds the kind string from one method into the two that look up its icon and label.
 */
#include "player/notes/capturerowrules.h"
#include "player/notes/timelinemodel.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

QString repeated(const QString &piece, int times) { return piece.repeated(times); }

// A thumbs-up with a skin tone: one character on screen, four UTF-16 units.
const QString thumbsUp = QStringLiteral("\U0001F44D\U0001F3FD");
// "é" as a base letter and a combining acute: one character, two units.
const QString eAcute = QStringLiteral("e\u0301");

// The order of the rules is formula, code, chart, then text. A row that fits two of them shows
// which comes first: the parabola text has "plot" in it but also `$$`, and the fenced `$$a$$` is
// code by its fence, yet both are formulas. Chart words ignore case, while `\Begin` does not count
// as `\begin`. Chart also needs fewer than 400 characters: "graph " is 6, so 393 more give 399 and
// a chart, and 394 more give 400 and plain text.
TEST(CaptureRowRulesTest, ClassificationTakesTheFirstMatchingRule)
{
    const struct {
        QString annotation;
        AnnotationKind kind;
    } cases[] = {
        {QStringLiteral("$$y = x^2$$ as a plot of the parabola"), AnnotationKind::Formula},
        {QStringLiteral("```python\nprint(1)\n```"), AnnotationKind::Code},
        {QStringLiteral("  \n```js\nlet a = 1\n```"), AnnotationKind::Code},
        {QStringLiteral("```\n$$a$$\n```"), AnnotationKind::Formula},
        {QStringLiteral("```\n\\begin{pmatrix}1\\end{pmatrix}\n```"), AnnotationKind::Formula},
        {QStringLiteral("\\Begin{x} is not a formula"), AnnotationKind::Text},
        {QStringLiteral("Trend of revenue over the quarter"), AnnotationKind::Chart},
        {QStringLiteral("A paragraph about reading"), AnnotationKind::Chart}, // "graph" inside a word
        {QStringLiteral("The X-AXIS shows time"), AnnotationKind::Chart},
        {QStringLiteral("The slide lists three reasons for the war."), AnnotationKind::Text},
        {QStringLiteral("graph ") + repeated(QStringLiteral("a"), 393), AnnotationKind::Chart},  // 399
        {QStringLiteral("graph ") + repeated(QStringLiteral("a"), 394), AnnotationKind::Text},   // 400
        // Counted as the user sees them: 399 and 400 characters, though far more units.
        {QStringLiteral("graph ") + repeated(thumbsUp, 393), AnnotationKind::Chart},
        {QStringLiteral("graph ") + repeated(eAcute, 394), AnnotationKind::Text},
        // The trimmed text is what is counted.
        {QStringLiteral("   graph ") + repeated(QStringLiteral("a"), 393) + QStringLiteral(" \n\n "), AnnotationKind::Chart},
        {QStringLiteral("  $$ \n $$  "), AnnotationKind::Formula},
    };
    // The message holds only the first 60 units of the input, since some rows run to hundreds of
    // characters.
    for (const auto &c : cases)
        EXPECT_EQ(classifyAnnotation(c.annotation), c.kind) << c.annotation.left(60).toStdString();
}

TEST(CaptureRowRulesTest, DisplayLinesAreTheTrimmedNonEmptyPiecesBetweenMarkers)
{
    // Cutting at each `$$` leaves only blank or empty pieces here, and those are dropped after
    // trimming.
    EXPECT_EQ(annotationDisplayLines(QStringLiteral("  $$ \n $$  $$$$")), QStringList{})
        << "markers and white space only give no lines";
    // The pieces are "Two equal terms:\n", "x", "\n", "x" and an empty end. Trimming empties the
    // lone line break, so three lines are left, and the second "x" must not be merged with the
    // first.
    EXPECT_EQ(annotationDisplayLines(QStringLiteral("Two equal terms:\n$$x$$\n$$x$$")),
              (QStringList{QStringLiteral("Two equal terms:"), QStringLiteral("x"), QStringLiteral("x")}))
        << "a repeated line is kept each time";
    EXPECT_EQ(annotationDisplayLines(QStringLiteral("A chart of sales\n rising each year ")),
              QStringList{QStringLiteral("A chart of sales\n rising each year")})
        << "a line break inside a piece stays";
    // LaTeX commands are replaced by their symbols in the piece, so the row never shows the
    // backslash names of this formula.
    EXPECT_EQ(annotationDisplayLines(QStringLiteral("$$\\alpha \\leq \\beta$$")),
              QStringList{QStringLiteral("α ≤ β")});
}

// All three conditions must hold, so a failing row is best read by the one it breaks. The tabbed
// row has 23 characters and enough letters but counts as a single word. In "a b c d
// alphabetagamma" only the last word is long enough to count. "Week one: 12 13 14 15 and then" has
// 14 letters in 30 characters, about 47%. The emoji row passes at 16 of 23, about 70%, but would
// fail at 16 of 32 if units were counted.
TEST(CaptureRowRulesTest, AReadableLineHasFourWordsTwentyCharactersAndMostlyLetters)
{
    const struct {
        QString line;
        bool readable;
    } cases[] = {
        {QStringLiteral("alpha bravo gamma delta"), true},
        {QStringLiteral("alpha bravo gamma"), false},
        {QStringLiteral("alpha\tbravo\tgamma\tdelta"), false},         // tabs do not split words
        {QStringLiteral("alpha\u00A0bravo\u00A0gamma\u00A0delta"), false}, // nor other spaces
        {QStringLiteral("a b c d alphabetagamma"), false},              // one-character words do not count
        {QStringLiteral("ab cd ef gh ijklmnopqrs"), true},
        {QStringLiteral("abc def ghi jklmnop"), false},                 // 19 characters
        {QStringLiteral("Total 2024 sum 1,234.56 + 78 = 99"), false},   // letters under 60%
        {QStringLiteral("Week one: 12 13 14 15 and then"), false},
        // "café" with a combining accent four times: 19 characters as the user sees
        // them, though 23 units; five times reads.
        {repeated(QStringLiteral("caf") + eAcute + u' ', 3) + QStringLiteral("caf") + eAcute, false},
        {repeated(QStringLiteral("caf") + eAcute + u' ', 4) + QStringLiteral("caf") + eAcute, true},
        // The emoji count once each: 16 letters of 23 characters, though 32 units.
        {QStringLiteral("abcd abcd abcd abcd ") + repeated(thumbsUp, 3), true},
        // Letters of any script.
        {QStringLiteral("Привет мир как дела сегодня"), true},
        {QStringLiteral("Ελληνικά γράμματα είναι ωραία"), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isReadableOCRLine(c.line), c.readable) << c.line.toStdString();
}

// Lines are tested one at a time, trimmed, and the first two that read well are joined with a
// middle dot. "Slide 4" is too short and the row of numbers has no letters, so both are passed
// over and do not use up a place. The rows between them use each kind of line break that must
// split: \n, \r\n, \r, \v, \f, U+0085, U+2028 and U+2029. A single readable line stands alone,
// without the dot.
TEST(CaptureRowRulesTest, ThePreviewJoinsTheFirstTwoReadableLines)
{
    const struct {
        QString ocr;
        // Text with no readable line gives no value at all, which differs from an empty string.
        std::optional<QString> preview;
    } cases[] = {
        {QStringLiteral("Slide 4\n  Newton's laws of motion apply here  \n12 34 56 78 90 12 34\r\n"
                        "The second law relates force and mass\u2028A third readable line is left out"),
         QStringLiteral("Newton's laws of motion apply here \u00B7 The second law relates force and mass")},
        {QStringLiteral("first line that reads well\vsecond line that reads well\fthird"),
         QStringLiteral("first line that reads well \u00B7 second line that reads well")},
        {QStringLiteral("first line that reads well\rsecond line that reads well"),
         QStringLiteral("first line that reads well \u00B7 second line that reads well")},
        {QStringLiteral("x\u0085only this line reads well\u2029y"), QStringLiteral("only this line reads well")},
        {QStringLiteral("f(x) = 2x + 1\n3.14159 2.71828\nok"), std::nullopt},
        {QStringLiteral("word"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cleanedOCRPreview(c.ocr), c.preview) << c.ocr.toStdString();
}

// Unlike the readable-line rule, this count splits at tabs, line breaks and no-break spaces too,
// and takes one-character words: the second row holds a, b, c, d, e and f, so 6. Symbols count as
// words as well, and the label keeps "words" even for 1.
TEST(CaptureRowRulesTest, TheToggleCountsWordsBetweenAnyWhiteSpace)
{
    const CaptureRowRules rules;
    const struct {
        QString ocr;
        QString label;
    } cases[] = {
        {QStringLiteral("word"), QStringLiteral("Show all text (1 words)")},
        {QStringLiteral("  a b\nc\td\r\n\u2028e\u00A0f  "), QStringLiteral("Show all text (6 words)")},
        {QStringLiteral("f(x)=2x+1 ") + thumbsUp, QStringLiteral("Show all text (2 words)")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rules.fullTextToggleText(c.ocr, false), c.label) << c.ocr.toStdString();
    // With the flag set, the label no longer depends on the text.
    EXPECT_EQ(rules.fullTextToggleText(QStringLiteral("word"), true), QStringLiteral("Hide text"));
}

TEST(CaptureRowRulesTest, BadgesNameTheKind)
{
    const CaptureRowRules rules;
    const struct {
        const char *annotation, *kind, *icon, *label;
    } cases[] = {
        {"$$x$$", "formula", "function", "Formula"},
        {"a chart", "chart", "chart.line.uptrend.xyaxis", "Chart"},
        {"```c\n```", "code", "chevron.left.forwardslash.chevron.right", "Code"},
        {"a summary", "text", "sparkles", "Summary"},
    };
    for (const auto &c : cases) {
        // The kind goes on as a string, so the three methods must agree on its spelling; a renamed
        // kind would miss its icon and label below.
        const QString kind = rules.annotationKind(QString::fromUtf8(c.annotation));
        EXPECT_EQ(kind, QString::fromUtf8(c.kind));
        EXPECT_EQ(rules.badgeIcon(kind), QString::fromUtf8(c.icon));
        EXPECT_EQ(rules.badgeLabel(kind), QString::fromUtf8(c.label));
    }
}

// A path is cleaned before it becomes a URL, so `/data/captures/../x` turns into `/data/x`, and
// `#` and `?` stay part of the file name instead of starting a fragment or query. Anything that
// does not begin with a slash, including text that is already a URL, gives an empty URL.
TEST(CaptureRowRulesTest, OnlyAnAbsolutePathBecomesAPictureAddress)
{
    const struct {
        QString imagePath;
        QUrl url;
    } cases[] = {
        {QStringLiteral("/data/captures/a.png"), QUrl(QStringLiteral("file:///data/captures/a.png"))},
        {QStringLiteral("/data/captures/../x #1?.png"), QUrl::fromLocalFile(QStringLiteral("/data/x #1?.png"))},
        // Not a network share: a doubled slash is folded away.
        {QStringLiteral("//server/share/a.png"), QUrl(QStringLiteral("file:///server/share/a.png"))},
        {QStringLiteral("https://example.com/a.png"), QUrl()},
        {QStringLiteral("file:///etc/a.png"), QUrl()},
        {QStringLiteral("captures/a.png"), QUrl()},
        {QString(), QUrl()},
    };
    for (const auto &c : cases) {
        const QUrl url = captureImageUrl(c.imagePath);
        EXPECT_EQ(url, c.url) << c.imagePath.toStdString();
        // Holds for each row whatever its expected value: Qt would otherwise read a leading double
        // slash as a host name, and the picture would be looked for on another machine.
        EXPECT_TRUE(url.isEmpty() || (url.isLocalFile() && url.host().isEmpty())) << c.imagePath.toStdString();
    }
}

} // namespace
} // namespace quillora
