/*
 * Checks the symbol palettes of the subjects as data: how many entries they have, that ids are
 * unique within a palette, and that the text an entry outputs is exact to the character. Entries
 * are looked up by the text they display, which often differs from what they output. The last test
 * leaves the palettes and asks the system whether an installed font can draw one of the music
 * signs.
 */
#include "capture/subjectsymbol.h"
#include "support/waitceiling.h"

#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

namespace quillora {
namespace {

using namespace Qt::Literals::StringLiterals;

// Returns the first entry with this display text, or null if there is none, so callers assert
// before they use it. The pointer refers to the entry inside the palette and is good only as long
// as that palette lives.
const SubjectSymbol *findSymbol(Subject subject, const QString &display)
{
    for (const SubjectSymbol &symbol : subjectSymbols(subject)) {
        if (symbol.display == display)
            return &symbol;
    }
    return nullptr;
}

TEST(SubjectPalettes, MathHasTwelveEntriesEveryOtherSubjectTwentyFourWithDistinctIds)
{
    qsizetype total = 0;
    for (Subject subject : allSubjects) {
        SCOPED_TRACE(subjectRawValue(subject).toStdString());
        const QList<SubjectSymbol> &palette = subjectSymbols(subject);
        EXPECT_EQ(palette.size(), subject == Subject::math ? 12 : 24);
        QSet<QString> ids;
        for (const SubjectSymbol &symbol : palette)
            ids.insert(symbol.id());
        // The set drops duplicates, so two entries with the same id would make it smaller than the
        // palette.
        EXPECT_EQ(ids.size(), palette.size());
        total += palette.size();
    }
    // 12 for math and 24 for each of the seven others: 12 + 7 * 24 = 180.
    EXPECT_EQ(total, 180);
    EXPECT_EQ(subjectSymbols(Subject::math).first().id(), u"equals="_s);
}

TEST(SubjectPalettes, StatisticsShowsVarianceTwiceWithDifferentOutputs)
{
    QStringList outputs;
    for (const SubjectSymbol &symbol : subjectSymbols(Subject::statistics)) {
        // A label does not identify an entry, as two share this one. Their outputs are collected
        // in palette order, which the comparison below also fixes.
        if (symbol.label == u"variance")
            outputs.append(symbol.output);
    }
    EXPECT_EQ(outputs, (QStringList{u"\\sigma^2"_s, u"\\text{Var}(X)"_s}));
}

// Outputs whose spaces, line feeds or braces are easily lost.
TEST(SubjectPalettes, OutputsAreExactToTheSpaceAndLineFeed)
{
    struct Case {
        Subject subject;
        QString display;
        QString output;
    };
    // Display and output can differ by a single space: linguistics shows brackets around two
    // spaces but outputs them around one. In the expected texts a doubled backslash is one real
    // backslash, while \n in the programming entries is a real line feed.
    const Case cases[] = {
        {Subject::chemistry, u"K\u2091q"_s, u"K_eq"_s},
        {Subject::chemistry, u"[X]"_s, u"[  ]"_s},
        {Subject::linguistics, u"[  ]"_s, u"[ ]"_s},
        {Subject::linguistics, u"/  /"_s, u"/ /"_s},
        {Subject::music, u"BPM"_s, u" BPM"_s},
        {Subject::programming, u"//"_s, u"// "_s},
        {Subject::math, u"\u221A"_s, u"\\sqrt{}"_s},
        {Subject::math, u"[M]"_s, u"\\begin{bmatrix}  \\end{bmatrix}"_s},
        {Subject::math, u"="_s, u" = "_s},
        {Subject::physics, u"\u2207\u00D7"_s, u"\\nabla \\times "_s},
        {Subject::programming, u"func"_s, u"func () {\n  \n}"_s},
        {Subject::programming, u"for"_s, u"for i in  {\n  \n}"_s},
        {Subject::programming, u"struct"_s, u"struct  {\n  \n}"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.display.toStdString());
        const SubjectSymbol *symbol = findSymbol(c.subject, c.display);
        ASSERT_NE(symbol, nullptr);
        EXPECT_EQ(symbol->output, c.output);
    }
}

TEST(SubjectPalettes, MusicSignsBeyondTheBasicPlaneAreOneCodePointEach)
{
    // These signs lie above U+FFFF, so a QString holds each as two UTF-16 units. The output is
    // therefore compared as code points, where one sign must give a list of one.
    for (char32_t sign : {U'\U0001D11E', U'\U0001D122', U'\U0001D110'}) {
        const QString text = QString::fromUcs4(&sign, 1);
        const SubjectSymbol *symbol = findSymbol(Subject::music, text);
        ASSERT_NE(symbol, nullptr) << std::hex << unsigned(sign);
        EXPECT_EQ(symbol->output.toUcs4(), QList<uint>{uint(sign)});
    }
}

// The treble clef needs a font beyond the usual ones; the package list installs it.
TEST(SubjectPalettes, AFontDrawsTheTrebleClef)
{
    QProcess fcList;
    // The pattern selects fonts that contain the character and prints only their family names, so
    // empty output means that no font has it. If fc-list itself cannot be started, the wait below
    // fails first.
    fcList.start(u"fc-list"_s, {u":charset=1d11e"_s, u"family"_s});
    ASSERT_TRUE(fcList.waitForFinished(test::waitCeiling()));
    EXPECT_FALSE(fcList.readAllStandardOutput().trimmed().isEmpty()) << "no font covers U+1D11E";
}

} // namespace
} // namespace quillora
