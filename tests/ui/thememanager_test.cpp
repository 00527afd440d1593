/*
 * Exercises ThemeManager from the stored setting through to real windows and the application
 * palette. Each manager is built on a made-up system palette, while the fixture supplies two red
 * windows and a temporary home. Building a manager reads the stored theme but restyles nothing;
 * windows change on applyToWindows() or setCurrentTheme(), and the latter also stores the choice
 * and replaces the application palette. Since that palette is shared by the whole process, the
 * fixture saves it first and puts it back at the end.
 */
#include "ui/thememanager.h"

#include "ui/contrast.h"
#include "ui/systemcolors.h"
#include "ui/windowstyle.h"
#include "support/temphome.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSettings>

#include <gtest/gtest.h>

#include <memory>

namespace quillora {
namespace {

using Theme = ThemeManager::AppTheme;

const QString kThemeKey = QStringLiteral("appTheme");

// A light system palette that no real desktop has, so a colour taken from the
// application palette instead would show.
QPalette systemPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(250, 240, 230));
    palette.setColor(QPalette::WindowText, QColor(10, 20, 30));
    palette.setColor(QPalette::Base, QColor(255, 255, 250));
    palette.setColor(QPalette::Highlight, QColor(0, 100, 200));
    return palette;
}

// Two windows of the application, as the theme finds them: painted red, with an
// ordinary title bar.
class ThemeManagerTest : public test::TempHomeTest {
protected:
    ThemeManagerTest()
    {
        // Red is used by no theme, so a window that is still red has not been styled.
        for (auto &window : windows) {
            window = std::make_unique<QQuickWindow>();
            window->setColor(Qt::red);
        }
    }
    // A theme applied gives the application its palette; the next test gets the old one.
    ~ThemeManagerTest() override { QGuiApplication::setPalette(m_applicationPalette); }

    std::unique_ptr<ThemeManager> makeManager() { return std::make_unique<ThemeManager>(systemPalette()); }
    void givenStoredTheme(const QString &raw) { QSettings().setValue(kThemeKey, raw); }

    std::unique_ptr<QQuickWindow> windows[2];

private:
    // Read while the fixture is being built, before a test body can apply a theme, so this is the
    // palette from before the test.
    QPalette m_applicationPalette = QGuiApplication::palette();
};

TEST_F(ThemeManagerTest, WithNothingStoredTheThemeIsStandardAndNothingIsWritten)
{
    auto manager = makeManager();
    EXPECT_EQ(manager->currentTheme(), Theme::Standard);
    EXPECT_FALSE(QSettings().contains(kThemeKey));
}

TEST_F(ThemeManagerTest, OnlyTheExactRawValuesNameATheme)
{
    struct Case {
        const char *stored;
        Theme expected;
    };
    const Case cases[] = {
        {"Standard", Theme::Standard}, {"Glass", Theme::Glass},       {"Midnight", Theme::Midnight},
        {"Ocean", Theme::Ocean},       {"midnight", Theme::Standard}, {"OCEAN", Theme::Standard},
        {"Dark", Theme::Standard},     {"", Theme::Standard},
    };
    // The value is stored first and a fresh manager is built for each case, so every raw string is
    // read anew. Unknown names, other letter cases and the empty string all give Standard, yet the
    // stored text must stay as it was.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        givenStoredTheme(QString::fromUtf8(c.stored));
        EXPECT_EQ(makeManager()->currentTheme(), c.expected);
        EXPECT_EQ(QSettings().value(kThemeKey).toString(), QString::fromUtf8(c.stored)) << "left as it was";
    }
}

TEST_F(ThemeManagerTest, AStoredThemeStylesNoWindowUntilApplied)
{
    givenStoredTheme(QStringLiteral("Midnight"));
    auto manager = makeManager();
    EXPECT_EQ(manager->currentTheme(), Theme::Midnight);
    // The manager already reports Midnight here, but the windows keep their red until
    // applyToWindows() is called.
    EXPECT_EQ(windows[0]->color(), QColor(Qt::red));

    manager->applyToWindows();
    EXPECT_EQ(windows[0]->color(), QColor::fromRgbF(0.08f, 0.06f, 0.14f));
}

TEST_F(ThemeManagerTest, EveryThemeStylesEveryWindow)
{
    struct Case {
        Theme theme;
        bool opaque;
        QColor background;
        bool transparentTitleBar;
    };
    // Standard takes its background from the palette given to the manager; the other three have
    // fixed ones. Glass is the only window that is not opaque, and Standard the only one that
    // keeps an ordinary title bar.
    const Case cases[] = {
        {Theme::Standard, true, systemPalette().color(QPalette::Window), false},
        {Theme::Glass, false, QColor(Qt::transparent), true},
        {Theme::Midnight, true, QColor::fromRgbF(0.08f, 0.06f, 0.14f), true},
        {Theme::Ocean, true, QColor::fromRgbF(0.05f, 0.1f, 0.18f), true},
    };
    auto manager = makeManager();
    for (const Case &c : cases) {
        SCOPED_TRACE(ThemeManager::rawValue(c.theme).toStdString());
        manager->setCurrentTheme(c.theme);
        EXPECT_EQ(QSettings().value(kThemeKey).toString(), ThemeManager::rawValue(c.theme));
        for (const auto &window : windows) {
            const WindowStyle style = windowStyleOf(*window);
            EXPECT_EQ(style.opaque, c.opaque);
            // Comparing rgba() reduces both colours to 8 bits per channel, so finer rounding
            // differences or another internal colour format do not matter.
            EXPECT_EQ(style.background.rgba(), c.background.rgba());
            EXPECT_EQ(style.transparentTitleBar, c.transparentTitleBar);
        }
        // Glass is left out because its two backgrounds differ on purpose: the window is fully
        // transparent, while backgroundColor() keeps an alpha just above 0.
        if (c.theme != Theme::Glass) {
            EXPECT_EQ(manager->backgroundColor().rgba(), c.background.rgba()) << "the palette agrees with the window";
        }
    }
}

TEST_F(ThemeManagerTest, PickingTheCurrentThemeStillStoresItAndRestyles)
{
    auto manager = makeManager();
    // Standard is already current here, so an early return for an unchanged theme would leave the
    // setting unwritten and the windows red.
    manager->setCurrentTheme(Theme::Standard);
    EXPECT_EQ(QSettings().value(kThemeKey).toString(), QStringLiteral("Standard"));
    EXPECT_EQ(windows[1]->color(), systemPalette().color(QPalette::Window));
}

TEST_F(ThemeManagerTest, PaletteColoursFollowTheTheme)
{
    auto manager = makeManager();
    EXPECT_EQ(manager->borderColor(), SystemColors::color(SystemColors::Name::Separator, systemPalette()));
    EXPECT_EQ(manager->accentColor(), systemPalette().color(QPalette::Highlight));

    manager->setCurrentTheme(Theme::Midnight);
    // The purple is looked up with the light system palette even though Midnight is a dark theme,
    // so the border uses the hue meant for light windows, at an alpha of 0.2.
    QColor purple = SystemColors::color(SystemColors::Name::Purple, systemPalette());
    purple.setAlphaF(0.2f);
    EXPECT_EQ(manager->borderColor(), purple);
    EXPECT_EQ(manager->primaryTextColor(), QColor::fromRgbF(0.9f, 0.85f, 1.0f));

    manager->setCurrentTheme(Theme::Glass);
    EXPECT_GT(manager->backgroundColor().alphaF(), 0.0f) << "glass is nearly, never fully, clear";
    EXPECT_LT(manager->backgroundColor().alphaF(), 0.01f);
}

TEST_F(ThemeManagerTest, EachThemeGivesTheApplicationAPaletteWhoseTextsReadOnItsBackgrounds)
{
    auto manager = makeManager();
    // Created before the first theme is applied and never told about the manager, so it can learn
    // of a new palette only through the application.
    SystemColors followed;
    int changes = 0;
    QObject::connect(&followed, &SystemColors::colorsChanged, [&] { ++changes; });
    // No theme follows itself in this order, so each step brings a different palette and must
    // raise the counter. Ending with Standard also shows that the way back from a dark theme
    // works.
    for (Theme theme : {Theme::Midnight, Theme::Ocean, Theme::Glass, Theme::Standard}) {
        SCOPED_TRACE(ThemeManager::rawValue(theme).toStdString());
        const int before = changes;
        manager->setCurrentTheme(theme);

        const QPalette applied = QGuiApplication::palette();
        EXPECT_EQ(applied, manager->palette(theme));
        // Asks for more than before, not exactly one more, since one palette change may be
        // announced several times.
        EXPECT_GT(changes, before) << "SystemColors follows the palette";
        EXPECT_EQ(followed.label().rgba(), SystemColors::color(SystemColors::Name::Label, applied).rgba());
        const QColor window = applied.color(QPalette::Window);
        // Glass counts as dark too: although its window is transparent, the palette it gives the
        // application has a dark window colour.
        EXPECT_EQ(window.lightnessF() < 0.5, theme != Theme::Standard) << "the dark themes are dark throughout";
        const struct {
            const char *what;
            QColor text;
            QColor behind;
        } pairs[] = {
            {"label", followed.label(), window},
            {"secondary label", followed.secondaryLabel(), window},
            {"theme text", manager->primaryTextColor(), window},
            {"field text", applied.color(QPalette::Text), applied.color(QPalette::Base)},
            {"button text", applied.color(QPalette::ButtonText), applied.color(QPalette::Button)},
        };
        for (const auto &pair : pairs) {
            SCOPED_TRACE(pair.what);
            // Text colours may be translucent, as the secondary label is, so the text is first
            // blended over its background. The ratio then describes the colour that is really
            // seen.
            EXPECT_GE(contrastRatio(paintedOver(pair.text, pair.behind), pair.behind), 4.5);
        }
    }
    // After all four themes, the Standard palette must still equal the one passed in at
    // construction; applying the others must not have altered it.
    EXPECT_EQ(manager->palette(Theme::Standard), systemPalette());
}

TEST_F(ThemeManagerTest, ColourChangesAreAnnounced)
{
    auto manager = makeManager();
    int announced = 0;
    QObject::connect(manager.get(), &ThemeManager::currentThemeChanged, [&] { ++announced; });
    manager->setCurrentTheme(Theme::Ocean);
    // One change of theme gives exactly one signal, although it touches the setting, the windows
    // and the palette.
    EXPECT_EQ(announced, 1);
}

} // namespace
} // namespace quillora
