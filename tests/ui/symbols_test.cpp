/*
 * Checks that symbol names lead to drawable glyphs: the icon font is really installed, each listed
 * name has a code point in it, and an unknown name gets a substitute. The last test creates an
 * Icon from QML text and compares its text and font with what Symbols returns in C++.
 */
#include "ui/symbols.h"

#include "support/qmltesting.h"

#include <QFont>
#include <QFontInfo>
#include <QQmlEngine>
#include <QRawFont>
#include <QSet>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// Links the QML module's plugin into this executable, so that "import Quillora.Ui" in the last
// test can be resolved.
Q_IMPORT_QML_PLUGIN(Quillora_UiPlugin)

namespace quillora {
namespace {

QFont symbolFont()
{
    QFont font(Symbols::fontFamily());
    font.setPixelSize(24);
    return font;
}

TEST(Symbols, TheIconFontIsInstalled)
{
    // QFont repeats the family it was asked for, while QFontInfo names the one actually used, so a
    // silent substitution shows up here.
    EXPECT_EQ(QFontInfo(symbolFont()).family(), Symbols::fontFamily())
        << "install the Material Design icon font (fonts-material-design-icons-iconfont)";
}

TEST(Symbols, EveryNameHasAGlyphOfTheFont)
{
    // A raw font looks at this one font's own characters, without the fallback to other fonts that
    // could hide a missing glyph.
    const QRawFont font = QRawFont::fromFont(symbolFont());
    ASSERT_TRUE(font.isValid());
    QSet<QString> seen;
    for (const QString &name : Symbols::names()) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(seen.contains(name)) << "listed twice";
        seen.insert(name);
        const auto point = Symbols::codepoint(name);
        ASSERT_TRUE(point.has_value());
        EXPECT_TRUE(font.supportsCharacter(uint(*point)));
    }
    EXPECT_TRUE(seen.contains(QStringLiteral("camera.fill")));
    EXPECT_TRUE(seen.contains(QStringLiteral("xmark.circle.fill")));
}

TEST(Symbols, AnUnknownNameShowsTheQuestionMarkInsteadOfNothing)
{
    // codepoint() reports an unknown name as empty; the replacement by the question mark happens
    // only in glyph().
    EXPECT_FALSE(Symbols::codepoint(u"no.such.symbol").has_value());
    EXPECT_FALSE(Symbols::glyph(u"no.such.symbol").isEmpty());
    EXPECT_EQ(Symbols::glyph(u"no.such.symbol"), Symbols::glyph(u"questionmark.circle"));
}

TEST(Symbols, IconDrawsTheGlyphOfItsName)
{
    auto engine = test::makeQmlEngine();
    auto icon = test::createFromText(*engine, R"(
        import QtQuick
        import Quillora.Ui
        Icon { name: "camera.fill"; size: 32 }
    )");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->property("name").toString(), QStringLiteral("camera.fill"));
    EXPECT_EQ(icon->property("text").toString(), Symbols::glyph(u"camera.fill"));
    const QFont font = icon->property("font").value<QFont>();
    // The icon's size property arrives as the pixel size of its font.
    EXPECT_EQ(font.family(), Symbols::fontFamily());
    EXPECT_EQ(font.pixelSize(), 32);
}

} // namespace
} // namespace quillora
