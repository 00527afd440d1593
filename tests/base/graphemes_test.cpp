#include "base/graphemes.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

using namespace Qt::Literals::StringLiterals;

// Texts whose user-perceived characters are more than one code unit or code
// point: a combining accent, a skin-tone modifier, a flag (two regional
// indicators), a family joined with zero-width joiners, and CR LF.
TEST(Graphemes, CountsAndCutsUserPerceivedCharacters)
{
    struct Case {
        const char *name;
        QString text;
        QStringList characters;
    };
    const Case cases[] = {
        {"plain letters", u"abc"_s, {u"a"_s, u"b"_s, u"c"_s}},
        {"combining accent", u"e\u0301t\u00E9"_s, {u"e\u0301"_s, u"t"_s, u"\u00E9"_s}},
        {"emoji with a modifier", u"ok👍🏽"_s, {u"o"_s, u"k"_s, u"👍🏽"_s}},
        {"flag and family", u"🇩🇪👨‍👩‍👧"_s, {u"🇩🇪"_s, u"👨‍👩‍👧"_s}},
        {"carriage return and line feed", u"a\r\nb"_s, {u"a"_s, u"\r\n"_s, u"b"_s}},
        {"empty", u""_s, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(graphemes(c.text), c.characters);
        EXPECT_EQ(graphemeCount(c.text), c.characters.size());
        EXPECT_EQ(lastGrapheme(c.text), c.characters.isEmpty() ? QString() : c.characters.last());
        for (qsizetype n = 0; n <= c.characters.size() + 1; ++n)
            EXPECT_EQ(firstGraphemes(c.text, n), c.characters.mid(0, n).join(QString())) << "first " << n;
        for (qsizetype bytes = 0; bytes <= c.text.toUtf8().size() + 1; ++bytes) {
            QString fitting;
            for (const QString &character : c.characters) {
                if ((fitting + character).toUtf8().size() > bytes)
                    break;
                fitting += character;
            }
            EXPECT_EQ(firstGraphemesWithinBytes(c.text, bytes), fitting) << "within " << bytes << " bytes";
        }
    }
}

} // namespace
} // namespace quillora
