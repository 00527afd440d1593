#include "base/trimming.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

using namespace Qt::Literals::StringLiterals;

// Each helper against the characters that tell the three apart: the no-break
// space and the ideographic space are space separators, the line feed, carriage
// return, next line and line separator are line breaks.
TEST(Trimming, EachHelperRemovesExactlyItsOwnCharacters)
{
    struct Case {
        const char *name;
        QString text;
        QString horizontal;
        QString spacesAndTabs;
        QString withLineBreaks;
    };
    const Case cases[] = {
        {"spaces and tabs", u" \tx y\t "_s, u"x y"_s, u"x y"_s, u"x y"_s},
        {"space separators", u"\u00A0\u3000x\u2007"_s, u"x"_s, u"\u00A0\u3000x\u2007"_s, u"x"_s},
        {"line breaks stay for the horizontal helper", u"\n x \r\n"_s, u"\n x \r\n"_s, u"\n x \r\n"_s, u"x"_s},
        {"next line and the Unicode separators", u"\u0085\u2028x\u2029"_s, u"\u0085\u2028x\u2029"_s,
         u"\u0085\u2028x\u2029"_s, u"x"_s},
        {"vertical tab and form feed are line breaks", u"\v\fx"_s, u"\v\fx"_s, u"\v\fx"_s, u"x"_s},
        {"inner characters are kept", u"a \n\u00A0b"_s, u"a \n\u00A0b"_s, u"a \n\u00A0b"_s, u"a \n\u00A0b"_s},
        {"all blank", u" \t\u00A0"_s, u""_s, u"\u00A0"_s, u""_s},
        {"empty", u""_s, u""_s, u""_s, u""_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trimHorizontalWhitespace(c.text), c.horizontal);
        EXPECT_EQ(trimSpacesAndTabs(c.text), c.spacesAndTabs);
        EXPECT_EQ(trimWhitespaceAndLineBreaks(c.text), c.withLineBreaks);
    }
}

TEST(Trimming, SurrogatePairsAreTestedAsOneCodePoint)
{
    // U+1D11E is no white space, so neither of its halves may be cut off.
    const QString clef = QString::fromUcs4(U"\U0001D11E");
    EXPECT_EQ(trimHorizontalWhitespace(u" "_s + clef + u" "_s), clef);
    const auto dropClef = [](char32_t c) { return c == U'\U0001D11E'; };
    EXPECT_EQ(trimCodePoints(clef + u"x"_s + clef, dropClef), u"x"_s);
    // A lone half is a code point of its own and is not a clef.
    const QString loneHalf = clef.left(1) + u"x"_s;
    EXPECT_EQ(trimCodePoints(loneHalf, dropClef), loneHalf);
}

} // namespace
} // namespace quillora
