/*
 * Sets a light and then a dark application palette while one ToolSheetStyle lives, and checks that
 * its colours match each and that it signals the change.
 */
#include "capture/toolsheetstyle.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace quillora {
namespace {

QPalette paletteOf(QColor window, QColor text)
{
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    return palette;
}

// The sheets take the theme's palette, which the theme gives the application.
TEST(ToolSheetStyleTest, TheSheetsTakeTheApplicationPaletteAndFollowItsChanges)
{
    // The palette belongs to the whole process, so it is saved here and put back at the end for
    // later tests.
    const QPalette before = QGuiApplication::palette();
    const QPalette light = paletteOf(QColor(240, 240, 240), Qt::black);
    const QPalette dark = paletteOf(QColor(20, 16, 36), QColor(230, 217, 255));
    QGuiApplication::setPalette(light);
    ToolSheetStyle style;
    int changes = 0;
    QObject::connect(&style, &ToolSheetStyle::colorsChanged, [&] { ++changes; });
    EXPECT_EQ(style.window(), light.color(QPalette::Window)) << "a light theme gives light sheets";
    // Comparing rgb() leaves the alpha channel out of the check.
    EXPECT_EQ(style.colors()->label().rgb(), QColor(Qt::black).rgb());

    QGuiApplication::setPalette(dark);

    // At least one signal is required; several for one change are accepted.
    EXPECT_GT(changes, 0);
    EXPECT_EQ(style.window(), dark.color(QPalette::Window));
    EXPECT_EQ(style.text(), dark.color(QPalette::Text));
    EXPECT_EQ(style.colors()->label().rgb(), QColor(230, 217, 255).rgb());
    QGuiApplication::setPalette(before);
}

} // namespace
} // namespace quillora
