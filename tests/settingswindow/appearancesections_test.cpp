/*
 * Drives three settings sections in a QML window and checks that clicks and key presses reach the
 * shared theme, subject and export managers, and that changes in those managers show in the
 * window. The tests find items by object name, act on them, then compare the items' properties
 * with the managers and with the values in QSettings. The managers belong to the process, so what
 * one test sets can reach the next. The preview palette is checked on its own, without a window.
 */
#include "settingsviewfixture.h"

#include "capture/subjectmanager.h"
#include "export/exportmanager.h"
#include "settingswindow/themecardpalette.h"
#include "ui/systemcolors.h"
#include "ui/thememanager.h"
#include "ui/windowstyle.h"
#include "support/eventually.h"
#include "support/waitceiling.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <utility>

namespace quillora {
namespace {

// The Appearance, Subject & Tools and Export Folder sections over the shared
// theme, subject and export managers, as the page holds them.
class AppearanceSectionsTest : public test::SettingsViewTest {
protected:
    // The theme is the process's own: the next test starts under Standard again.
    void TearDown() override
    {
        SettingsViewTest::TearDown();
        ThemeManager::shared().setCurrentTheme(AppTheme::Standard);
    }
    // Called by the tests themselves rather than from SetUp, so that a test can set the managers
    // before the window exists.
    void showSections()
    {
        show(R"(
            import QtQuick
            import QtQuick.Controls
            import QtQuick.Layouts
            import Quillora.Export
            import Quillora.SettingsWindow
            import Quillora.Ui
            Window {
                // Read through the QML singleton, which must be the shared manager.
                readonly property string singletonFolderPath: ExportManager.exportFolderPath
                width: 640
                height: 640
                color: ThemeManager.backgroundColor
                ColumnLayout {
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 20
                    AppearanceSection {}
                    SubjectSection {}
                    ExportFolderSection {}
                }
            }
        )");
    }
    QQuickItem *card(const char *theme) { return item(QStringLiteral("themeCard") + QString::fromLatin1(theme)); }
    // The search is limited to the one card, because each card has a border item of this name. The
    // colour sits in the grouped border object, so it takes two property reads; without that
    // object a default QColor comes back instead of a null pointer being followed.
    QColor borderOf(const char *theme)
    {
        QObject *border = item(QStringLiteral("themeSelectionBorder"), card(theme))->property("border").value<QObject *>();
        return border ? border->property("color").value<QColor>() : QColor();
    }
    // A card counts as marked when its name is drawn in the theme's primary text colour. The rgba
    // values are compared because QColor's own equality also looks at how the colour was
    // specified.
    bool isMarked(const char *theme)
    {
        return item(QStringLiteral("themeName"), card(theme))->property("color").value<QColor>().rgba()
            == ThemeManager::shared().primaryTextColor().rgba();
    }
    // Returns each marked card, so comparing the result with a one-entry list also proves that no
    // other card is marked.
    QStringList marked()
    {
        QStringList out;
        for (const char *theme : {"Standard", "Glass", "Midnight", "Ocean"}) {
            if (isMarked(theme))
                out.append(QString::fromLatin1(theme));
        }
        return out;
    }
    // The colour animation of the selection border runs 0.3 s; a loaded machine draws
    // its frames late, so after that the borders are watched until they hold still.
    void waitForTheAnimation()
    {
        // Covers the 0.3 s with 100 ms to spare. Without this wait, two equal samples taken before
        // the animation has started would end the loop below at once.
        QTest::qWait(400);
        const auto borders = [&] {
            QList<QRgb> all;
            for (const char *theme : {"Standard", "Glass", "Midnight", "Ocean"})
                all.append(borderOf(theme).rgba());
            return all;
        };
        QList<QRgb> before = borders();
        // Samples the borders every 50 ms until two samples in a row are equal; std::exchange
        // keeps the new sample in before and hands back the old one to compare. The result is
        // ignored: if the ceiling passes first, the checks in the test decide.
        QTest::qWaitFor([&] {
            QTest::qWait(50);
            const QList<QRgb> now = borders();
            return std::exchange(before, now) == now;
        }, test::waitCeiling());
    }
    QStringList storedSubjects() { return QSettings().value(QStringLiteral("enabledSubjects")).toStringList(); }
};

TEST_F(AppearanceSectionsTest, FourCardsShowAndTheMarkMovesWithAClick)
{
    showSections();
    for (const char *theme : {"Standard", "Glass", "Midnight", "Ocean"})
        EXPECT_TRUE(card(theme)->isVisible()) << theme;
    EXPECT_EQ(marked(), QStringList{"Standard"});
    EXPECT_EQ(borderOf("Standard").rgba(), SystemColors().blue().rgba()) << "the table's blue, not the accent";
    // If the two colours were equal, the check above couldn't tell which of them the border uses.
    EXPECT_NE(SystemColors().blue().rgba(), SystemColors().accent().rgba());
    // The border of a card that isn't selected is still there, but fully transparent.
    EXPECT_EQ(borderOf("Glass").alpha(), 0);

    click(card("Glass"));
    waitForTheAnimation();

    EXPECT_EVENTUALLY_EQ(marked(), QStringList{"Glass"});
    EXPECT_EVENTUALLY_EQ(borderOf("Glass").rgba(), QColor::fromRgbF(0.4f, 0.7f, 1.0f).rgba());
    EXPECT_EVENTUALLY_EQ(borderOf("Standard").alpha(), 0);
    EXPECT_EQ(QSettings().value(QStringLiteral("appTheme")).toString(), QStringLiteral("Glass"));
}

TEST_F(AppearanceSectionsTest, TheCurrentCardStoresItsThemeAgainAndRestylesTheWindows)
{
    showSections();
    // Nothing is stored yet, so a value found after the click was written by the click.
    ASSERT_FALSE(QSettings().contains(QStringLiteral("appTheme")));
    const QColor borderBefore = borderOf("Standard");
    // Puts Ocean's style on the window by hand while the current theme stays Standard. The click
    // below doesn't change the theme, so Standard's style comes back only if choosing the current
    // card restyles the windows too.
    applyWindowStyle(quickWindow(), ThemeManager::shared().windowStyle(AppTheme::Ocean));

    click(card("Standard"));
    waitForTheAnimation();

    EXPECT_EQ(QSettings().value(QStringLiteral("appTheme")).toString(), QStringLiteral("Standard"));
    EXPECT_EQ(windowStyleOf(quickWindow()), ThemeManager::shared().windowStyle(AppTheme::Standard));
    EXPECT_EQ(marked(), QStringList{"Standard"});
    EXPECT_EQ(borderOf("Standard").rgba(), borderBefore.rgba());
}

TEST_F(AppearanceSectionsTest, TilesTurnPalettesOffAndOnAndAllEightOffStaysStored)
{
    showSections();
    EXPECT_EQ(item(QStringLiteral("primarySubjectPicker"))->property("displayText").toString(), QStringLiteral("Math"));
    // Each entry completes an object name: "Math" finds subjectTileMath.
    const QString names[] = {"Math", "Chemistry", "Physics", "Economics", "Statistics", "Code", "Music", "Linguistics"};
    for (const QString &name : names)
        EXPECT_TRUE(item(QStringLiteral("subjectTile") + name)->property("isEnabled").toBool()) << name.toStdString();

    click(item(QStringLiteral("subjectTileChemistry")));
    EXPECT_FALSE(item(QStringLiteral("subjectTileChemistry"))->property("isEnabled").toBool());
    EXPECT_FALSE(storedSubjects().contains(QStringLiteral("Chemistry")));
    EXPECT_EQ(storedSubjects().size(), 7);
    click(item(QStringLiteral("subjectTileChemistry")));
    EXPECT_TRUE(item(QStringLiteral("subjectTileChemistry"))->property("isEnabled").toBool());
    EXPECT_TRUE(storedSubjects().contains(QStringLiteral("Chemistry")));

    // Chemistry is on again by now, so one click on each of the eight tiles turns them all off.
    for (const QString &name : names)
        click(item(QStringLiteral("subjectTile") + name));
    for (const QString &name : names)
        EXPECT_FALSE(item(QStringLiteral("subjectTile") + name)->property("isEnabled").toBool()) << name.toStdString();
    EXPECT_TRUE(storedSubjects().isEmpty());
    // A second manager reads the stored settings as a new run would. The empty list must come back
    // empty, not as the all-on state this test started from.
    SubjectManager restarted(std::make_unique<QSettings>());
    EXPECT_TRUE(restarted.enabledSubjects().isEmpty());
}

TEST_F(AppearanceSectionsTest, ThePrimarySubjectPickerAssignsTheSharedManager)
{
    showSections();
    QQuickItem *picker = item(QStringLiteral("primarySubjectPicker"));
    // Key presses sent to the window go to the item with the focus.
    picker->forceActiveFocus();
    // Two presses take the picker from its first entry, Math, to the third, Physics.
    QTest::keyClick(&quickWindow(), Qt::Key_Down);
    QTest::keyClick(&quickWindow(), Qt::Key_Down);

    EXPECT_EQ(SubjectManager::shared().activeSubject(), Subject::physics);
    EXPECT_EQ(QSettings().value(QStringLiteral("activeSubject")).toString(), QStringLiteral("Physics"));
    EXPECT_EQ(picker->property("displayText").toString(), QStringLiteral("Physics"));
}

TEST_F(AppearanceSectionsTest, TheFolderShownFollowsTheSharedManager)
{
    showSections();
    // Too wide for the 608 pixels that the column has in a 640-pixel window, which the truncation
    // check below depends on.
    const QString folder = home.path() + QStringLiteral("/Documents/A folder with a rather long name for lectures/"
                                                        "Linear Algebra and Its Applications/Exported notes");

    ExportManager::shared().setExportFolderPath(folder);
    QCoreApplication::processEvents();

    EXPECT_EQ(textOf(QStringLiteral("exportFolderPath")), folder);
    EXPECT_EQ(window->property("singletonFolderPath").toString(), folder);
    EXPECT_TRUE(textOf(QStringLiteral("folderStructureExample")).startsWith(QStringLiteral("📁 Exported notes/\n")));
    QQuickItem *path = item(QStringLiteral("exportFolderPath"));
    EXPECT_TRUE(path->property("truncated").toBool()) << "a long path is shortened in the middle";

    // The folder's emoji has a font to be drawn with.
    QProcess fcList;
    // 1f4c1 is the code point of 📁. fc-list prints the families that have a glyph for it, and
    // nothing if there is none. The tool has to be installed, or the assertion on the next line
    // fails.
    fcList.start(QStringLiteral("fc-list"), {QStringLiteral(":charset=1f4c1"), QStringLiteral("family")});
    ASSERT_TRUE(fcList.waitForFinished(test::waitCeiling()));
    EXPECT_FALSE(fcList.readAllStandardOutput().trimmed().isEmpty());
}

TEST(ThemeCardPaletteTest, EachPreviewIsAsLightOrDarkAsItsTheme)
{
    QPalette light;
    // A light palette set by hand, so that the result doesn't depend on the desktop's colours.
    // Standard's preview takes this window colour as it is, while the other three themes must stay
    // dark in spite of it.
    light.setColor(QPalette::Window, QColor(239, 239, 239));
    light.setColor(QPalette::WindowText, Qt::black);
    const ThemeCardPalette cards{SystemColors(light)};
    const struct {
        AppTheme theme;
        bool isLight;
    } cases[] = {{AppTheme::Standard, true}, {AppTheme::Glass, false}, {AppTheme::Midnight, false},
                 {AppTheme::Ocean, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(ThemeManager::rawValue(c.theme).toStdString());
        // Lightness runs from 0 to 1; Standard's grey of 239 out of 255 comes to about 0.94.
        EXPECT_EQ(cards.background(c.theme).lightnessF() > 0.5, c.isLight);
    }
    EXPECT_EQ(cards.background(AppTheme::Standard).rgb(), QColor(239, 239, 239).rgb());
}

TEST_F(AppearanceSectionsTest, ScreenshotsUnderStandardAndMidnight)
{
    // Folder and subjects are set before the window is shown, so the first picture has a shortened
    // path and three of the eight tiles on.
    ExportManager::shared().setExportFolderPath(home.path() + QStringLiteral(
        "/Documents/A folder with a rather long name for lectures/Linear Algebra and Its Applications/Exported notes"));
    SubjectManager::shared().setEnabledSubjects({Subject::math, Subject::physics, Subject::programming});
    showSections();
    screenshot(QStringLiteral("settings-appearance-standard"));

    ThemeManager::shared().setCurrentTheme(AppTheme::Midnight);
    // A border caught halfway through its fade would make the picture differ from run to run.
    waitForTheAnimation();
    screenshot(QStringLiteral("settings-appearance-midnight"));
    EXPECT_EQ(marked(), QStringList{"Midnight"});
}

} // namespace
} // namespace quillora
