/*
 * Tests how a palette entry is put into a text at a caret or over a selection, and where the caret
 * ends up.
 */
#include "capture/sheettext.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(PaletteInsertion, AnEntryGoesAtTheCaretAndAFormulaIsSetApartOnce)
{
    struct Case {
        const char *name;
        QString text;
        int start;
        int end;
        QString entry;
        QString expected;
        int caret;
    };
    // Only double-dollar formulas get spaces, and only where none is there yet: "Energy" has 6
    // characters, a space and the 12 of the formula make 19, and the space after it puts the caret
    // at 20. Between two existing spaces nothing is added, so the caret is 2 + 10 = 12. Reversed
    // ends are swapped and a caret past the end is pulled back.
    const Case cases[] = {
        {"at the caret", u"x + y"_s, 2, 2, u"\\frac{}{}"_s, u"x \\frac{}{}+ y"_s, 11},
        {"over the selection", u"x + y"_s, 2, 3, u"-"_s, u"x - y"_s, 3},
        {"a selection made backwards", u"x + y"_s, 3, 2, u"-"_s, u"x - y"_s, 3},
        {"a caret past the end", u"ab"_s, 9, 9, u"c"_s, u"abc"_s, 3},
        {"a formula after a word", u"Energy"_s, 6, 6, u" $$E = mc^2$$ "_s, u"Energy $$E = mc^2$$ "_s, 20},
        {"a formula after a space", u"Energy "_s, 7, 7, u" $$E = mc^2$$ "_s, u"Energy $$E = mc^2$$ "_s, 20},
        {"a formula before a word", u"then"_s, 0, 0, u" $$E = mc^2$$ "_s, u"$$E = mc^2$$ then"_s, 13},
        {"a formula between spaces", u"a  b"_s, 2, 2, u" $$F = ma$$ "_s, u"a $$F = ma$$ b"_s, 12},
        {"a template glued to another", u"$$x$$"_s, 5, 5, u"$$y$$"_s, u"$$x$$ $$y$$ "_s, 12},
        {"a lone dollar sign", u"costs "_s, 6, 6, u"$"_s, u"costs $"_s, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PaletteInsertion inserted = insertPaletteEntry(c.text, c.start, c.end, c.entry);
        EXPECT_EQ(inserted.text.toStdString(), c.expected.toStdString());
        EXPECT_EQ(inserted.caret, c.caret);
    }
}

} // namespace
} // namespace quillora
