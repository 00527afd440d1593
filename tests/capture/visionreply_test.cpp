/*
 * Runs parseTextAndLatex over a table of replies and compares both sections of the result with the
 * expected ones.
 */
#include "capture/visionreply.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

using namespace Qt::Literals::StringLiterals;

using Text = std::optional<QString>;
// A section with nothing in it must be absent; an optional holding an empty string would not
// compare equal.
const Text absent = std::nullopt;

TEST(ParseTextAndLatex, ReadsTheTwoSections)
{
    struct Case {
        const char *name;
        QString reply;
        Text text;
        Text latex;
    };
    // A header counts only at the very start of a line and in capitals. The word "none" is dropped
    // when it stands alone behind the LaTeX header, in either case, but kept on a line of its own.
    // A repeated header adds to its section: a, then c and d, give three lines. Outer spaces and
    // tabs go, while a carriage return stays.
    const Case cases[] = {
        {"the four-line reply", u"TEXT: x = 1\ny\nLATEX: none\n$$x = 1$$"_s, u"x = 1\ny"_s, u"$$x = 1$$"_s},
        {"NONE in capitals is none", u"TEXT: a\nLATEX: NONE"_s, u"a"_s, absent},
        {"none with a full stop is kept", u"LATEX: none."_s, absent, u"none."_s},
        {"none on a later line is kept", u"LATEX:\nnone"_s, absent, u"none"_s},
        {"a greeting before the first header is dropped", u"Sure! Here it is:\n\nTEXT: Title\nLATEX: $$a$$"_s,
         u"Title"_s, u"$$a$$"_s},
        {"no header at all", u"Just some words\nand more"_s, absent, absent},
        {"only a LaTeX section", u"LATEX: $$E = mc^2$$\n$$F = ma$$"_s, absent, u"$$E = mc^2$$\n$$F = ma$$"_s},
        {"a header after a space is no header", u" TEXT: a\nLATEX: b"_s, absent, u"b"_s},
        {"a header in markup is no header", u"**TEXT:** a\nLATEX: b"_s, absent, u"b"_s},
        {"a header in another case is no header", u"Text: a\nlatex: b"_s, absent, absent},
        {"the markup inside a section stays", u"TEXT: ```python\n  **bold**\t\nLATEX: $$x$$ "_s,
         u"```python\n**bold**"_s, u"$$x$$"_s},
        {"a carriage return stays with its line", u"TEXT: a\r\nb\r"_s, u"a\r\nb\r"_s, absent},
        {"blank lines and no-break spaces are skipped", u"TEXT:\n\u00A0\n\t\nLATEX:  \n"_s, absent, absent},
        {"a header starts the section again", u"TEXT: a\nLATEX: b\nTEXT: c\nd"_s, u"a\nc\nd"_s, u"b"_s},
    };
    for (const Case &c : cases) {
        // The row's name appears in a failure message, which would otherwise not tell the cases
        // apart.
        SCOPED_TRACE(c.name);
        const FrameContent content = parseTextAndLatex(c.reply);
        EXPECT_EQ(content.text, c.text);
        EXPECT_EQ(content.latex, c.latex);
    }
}

} // namespace
} // namespace quillora
