/*
 * Checks two clean-up rules for text that annotates a captured frame: dropping a leading category
 * label, and recognising a table that was merely built from a chart's year axis. Both are tables
 * of cases fed to functions that take strings and return a result, with no state between calls.
 * Many cases are near misses that must leave the text alone, since a rule that is too eager would
 * lose real content.
 */
#include "capture/annotationcleanup.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(StripCategoryLabel, DropsAFirstLineThatIsOnlyALabel)
{
    struct Case {
        const char *name;
        QString reply;
        QString result;
    };
    // Letter case, surrounding spaces and punctuation are ignored, but what remains of the first
    // line must be a whole label: "Chart of GDP" stays. Once a label is dropped, blank space
    // around the rest goes too, so the Table case ends as just "| a |".
    const Case cases[] = {
        {"upper case", u"FORMULA\n$$x = 1$$"_s, u"$$x = 1$$"_s},
        {"any letter case", u"Plain Text\nHello"_s, u"Hello"_s},
        {"a trailing colon", u"chart:\nA line chart."_s, u"A line chart."_s},
        {"in asterisks", u"**CODE**\n```c\nx;\n```"_s, u"```c\nx;\n```"_s},
        {"spaces and dashes around", u"  — Table —  \n\n| a |\n\n"_s, u"| a |"_s},
        {"a carriage return and line feed", u"GRAPH\r\nRising trend."_s, u"Rising trend."_s},
        {"only the label", u"Equation:"_s, u""_s},
        {"a label followed by other words", u"Chart of GDP\nRising."_s, u"Chart of GDP\nRising."_s},
        {"a backtick is a symbol, not punctuation", u"`CODE`\nx"_s, u"`CODE`\nx"_s},
        {"only the first line is examined", u"Summary\nFORMULA\n$$x$$"_s, u"Summary\nFORMULA\n$$x$$"_s},
        {"a label not in the list", u"SUMMARY\nText"_s, u"SUMMARY\nText"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stripCategoryLabel(c.reply), c.result);
    }
    // Compares the whole list in order, so adding, removing or moving a label fails here.
    EXPECT_EQ(categoryLabels(), (QStringList{u"PLAIN TEXT"_s, u"CHART"_s, u"GRAPH"_s, u"PLOT"_s, u"FORMULA"_s,
                                             u"EQUATION"_s, u"CODE"_s, u"TABLE"_s}));
}

TEST(IsSpuriousYearTable, DropsATableBuiltFromAChartsYearAxis)
{
    // Most cases share this table, so their outcome turns on the recognised text alone.
    const QString table = u"\\begin{tabular}{ccc} 1990 & 2000 & 2010 \\end{tabular}"_s;
    struct Case {
        const char *name;
        QString annotation;
        QString recognised;
        bool spurious;
    };
    // A table is spurious only if the recognised text has at least three separate years from 1900
    // to 2099 and no sign of mathematics. In "119901 20001 x2010" each year touches another digit
    // or letter, so none counts.
    const Case cases[] = {
        {"three years and no equals sign", table, u"GDP per person\n1990 2000 2010"_s, true},
        {"an array counts as well", u"$$\\begin{array}{c} x \\end{array}$$"_s, u"1990 2000 2010"_s, true},
        {"an equals sign keeps it", table, u"1990 2000 2010\ny = 2x"_s, false},
        {"an integral sign keeps it", table, u"1990 2000 2010 \u222B"_s, false},
        {"a summation sign keeps it", table, u"1990 2000 2010 \u2211"_s, false},
        {"two years keep it", table, u"1990 2000"_s, false},
        {"years inside longer numbers do not count", table, u"119901 20001 x2010"_s, false},
        {"years outside 1900 to 2099 do not count", table, u"1899 2100 1850"_s, false},
        {"no table, nothing to drop", u"A chart of output."_s, u"1990 2000 2010"_s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isSpuriousYearTable(c.annotation, c.recognised), c.spurious);
    }
}

} // namespace
} // namespace quillora
