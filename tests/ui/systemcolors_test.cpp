/*
 * Checks the colours that SystemColors derives from a palette. A helper builds palettes in which
 * just the window and text colours are chosen, and the tests hand these to one static lookup. They
 * ask that every name gives a valid colour, that hues depend on how light the window is, and that
 * labels and materials have the right opacity.
 */
#include "ui/systemcolors.h"

#include <QMetaEnum>

#include <gtest/gtest.h>

namespace quillora {
namespace {

using Name = SystemColors::Name;

QPalette paletteWithWindow(QColor window, QColor text)
{
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    return palette;
}

TEST(SystemColors, EveryNameHasAColour)
{
    const QMetaEnum names = QMetaEnum::fromType<Name>();
    const QPalette palette = paletteWithWindow(Qt::white, Qt::black);
    for (int i = 0; i < names.keyCount(); ++i) {
        SCOPED_TRACE(names.key(i));
        EXPECT_TRUE(SystemColors::color(Name(names.value(i)), palette).isValid());
    }
}

TEST(SystemColors, HuesFollowTheLightnessOfTheWindow)
{
    const QPalette light = paletteWithWindow(Qt::white, Qt::black);
    const QPalette dark = paletteWithWindow(QColor(30, 30, 30), Qt::white);
    EXPECT_EQ(SystemColors::color(Name::Red, light), QColor(255, 59, 48));
    EXPECT_EQ(SystemColors::color(Name::Red, dark), QColor(255, 69, 58));
    EXPECT_NE(SystemColors::color(Name::Blue, light), SystemColors::color(Name::Blue, dark));
}

TEST(SystemColors, LabelGreysAreTheTextColourFadingInOrder)
{
    const QPalette dark = paletteWithWindow(QColor(30, 30, 30), Qt::white);
    const Name labels[] = {Name::Label, Name::SecondaryLabel, Name::TertiaryLabel, Name::QuaternaryLabel};
    // Starts above 1 so that a first label of full opacity still passes the strict comparison;
    // after that each alpha must be lower than the one before.
    float previous = 1.01f;
    for (Name name : labels) {
        const QColor color = SystemColors::color(name, dark);
        // The mask drops the alpha byte, so just red, green and blue are compared with the text
        // colour.
        EXPECT_EQ(color.rgb() & 0xffffff, QColor(Qt::white).rgb() & 0xffffff);
        EXPECT_LT(color.alphaF(), previous);
        previous = color.alphaF();
    }
}

TEST(SystemColors, MaterialsLetContentShowThrough)
{
    const QPalette light = paletteWithWindow(Qt::white, Qt::black);
    for (Name name : {Name::UltraThinMaterial, Name::ThinMaterial, Name::RegularMaterial, Name::ThickMaterial})
        EXPECT_LT(SystemColors::color(name, light).alphaF(), 1.0f);
}

} // namespace
} // namespace quillora
