/*
 * Turns the chosen theme into colours, an application palette and a window style, and remembers
 * the choice in QSettings. The colour table in colors() feeds both the getters and the palettes of
 * the dark themes. The system palette is copied into m_system at construction, so the Standard
 * theme can still be rebuilt after a dark palette has replaced the application's. A change of
 * theme is stored, then made current, then applied to the windows, and only then announced, so
 * bindings that read the getters again find the new theme already in force.
 */
#include "ui/thememanager.h"

#include "ui/contrast.h"
#include "ui/systemcolors.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QSettings>
#include <QWindow>

namespace quillora {
namespace {

// Under a different key, choices stored earlier would no longer be found and the theme would fall
// back to Standard.
const QString kThemeSetting = QStringLiteral("appTheme");

using Name = SystemColors::Name;

// Components run from 0 to 1: rgb(0.4, 0.7, 1.0) is about 102, 179, 255 in eight bits.
QColor rgb(double red, double green, double blue) { return QColor::fromRgbF(float(red), float(green), float(blue)); }

// Replaces the alpha rather than multiplying it. The colour is taken by value, so the caller's own
// stays unchanged.
QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

} // namespace

// These strings are what QSettings holds, so changing one makes a choice stored under the old
// spelling unknown.
QString ThemeManager::rawValue(AppTheme theme)
{
    switch (theme) {
    case AppTheme::Standard:
        return QStringLiteral("Standard");
    case AppTheme::Glass:
        return QStringLiteral("Glass");
    case AppTheme::Midnight:
        return QStringLiteral("Midnight");
    case AppTheme::Ocean:
        return QStringLiteral("Ocean");
    }
    // Reached only by a value outside the enum. The null string matches no theme, so if stored it
    // reads back as Standard.
    return {};
}

// Inverts rawValue() by trying each entry of allThemes, so a new theme has to be added to that
// array as well as to the switches. "glass" gives nullopt.
std::optional<AppTheme> ThemeManager::themeFromRawValue(const QString &raw)
{
    for (AppTheme theme : allThemes) {
        if (rawValue(theme) == raw)
            return theme;
    }
    return std::nullopt;
}

ThemeManager::ThemeManager(const QPalette &systemPalette, QObject *parent) : QObject(parent), m_system(systemPalette)
{
    // A default QSettings finds its store through the application's organisation and application
    // names, so these must be set before the first ThemeManager is made.
    const QString stored = QSettings().value(kThemeSetting, rawValue(AppTheme::Standard)).toString();
    // The default above covers an absent key; this second fallback covers a value that is present
    // but names no theme.
    m_currentTheme = themeFromRawValue(stored).value_or(AppTheme::Standard);
}

ThemeManager &ThemeManager::shared()
{
    // Built on the first call, which must come after the QGuiApplication exists and before
    // anything replaces its palette, because that palette becomes the Standard theme for good.
    static ThemeManager instance(QGuiApplication::palette());
    return instance;
}

ThemeManager *ThemeManager::create(QQmlEngine *, QJSEngine *)
{
    // Without this the engine would own the singleton and delete an object that has static
    // storage.
    QQmlEngine::setObjectOwnership(&shared(), QQmlEngine::CppOwnership);
    return &shared();
}

void ThemeManager::setCurrentTheme(AppTheme theme)
{
    QSettings().setValue(kThemeSetting, rawValue(theme));
    // Compared before the member is overwritten. Choosing the current theme again still restyles,
    // which reaches windows opened since, but emits nothing.
    const bool changed = theme != m_currentTheme;
    m_currentTheme = theme;
    applyToWindows();
    if (changed)
        emit currentThemeChanged();
}

// The solid backgrounds repeat those in colors(), so the two must be changed together. Glass
// differs: fully transparent here.
WindowStyle ThemeManager::windowStyle(AppTheme theme) const
{
    switch (theme) {
    case AppTheme::Standard:
        return {true, SystemColors::color(Name::WindowBackground, m_system), false};
    case AppTheme::Glass:
        return {false, QColor(Qt::transparent), true};
    case AppTheme::Midnight:
        return {true, rgb(0.08, 0.06, 0.14), true};
    case AppTheme::Ocean:
        return {true, rgb(0.05, 0.1, 0.18), true};
    }
    return {};
}

void ThemeManager::applyToWindows() const
{
    // A palette change is announced throughout the application, so an equal palette is not set
    // again.
    if (QGuiApplication::palette() != palette(m_currentTheme))
        QGuiApplication::setPalette(palette(m_currentTheme));
    const WindowStyle style = windowStyle(m_currentTheme);
    for (QWindow *window : QGuiApplication::topLevelWindows())
        applyWindowStyle(*window, style);
}

// The values follow the field order of Colors. All seven are QColor, so two swapped entries would
// still compile.
ThemeManager::Colors ThemeManager::colors(AppTheme theme) const
{
    switch (theme) {
    case AppTheme::Standard:
        return {SystemColors::color(Name::WindowBackground, m_system),
                SystemColors::color(Name::ControlBackground, m_system),
                SystemColors::color(Name::Accent, m_system),
                SystemColors::color(Name::Separator, m_system),
                SystemColors::color(Name::ControlBackground, m_system),
                SystemColors::color(Name::Label, m_system),
                SystemColors::color(Name::SecondaryLabel, m_system)};
    case AppTheme::Glass:
        // Alpha 0.001 is about 0.26 out of 255, so this background paints practically nothing. The
        // other translucent whites tint whatever lies beneath them.
        return {withOpacity(Qt::black, 0.001), withOpacity(Qt::white, 0.06), rgb(0.4, 0.7, 1.0),
                withOpacity(Qt::white, 0.1),   withOpacity(Qt::white, 0.08), QColor(Qt::white),
                withOpacity(Qt::white, 0.7)};
    case AppTheme::Midnight:
        return {rgb(0.08, 0.06, 0.14), rgb(0.12, 0.09, 0.2), rgb(0.6, 0.4, 1.0),
                withOpacity(SystemColors::color(Name::Purple, m_system), 0.2), rgb(0.15, 0.12, 0.25),
                rgb(0.9, 0.85, 1.0), rgb(0.7, 0.6, 0.85)};
    case AppTheme::Ocean:
        return {rgb(0.05, 0.1, 0.18), rgb(0.08, 0.14, 0.24), rgb(0.3, 0.8, 0.9),
                withOpacity(SystemColors::color(Name::Cyan, m_system), 0.15), rgb(0.1, 0.18, 0.3),
                rgb(0.85, 0.95, 1.0), rgb(0.55, 0.75, 0.85)};
    }
    return {};
}

QPalette ThemeManager::palette(AppTheme theme) const
{
    // Returning the untouched copy restores the system's look exactly, including roles that are
    // not set below.
    if (theme == AppTheme::Standard)
        return m_system;
    const Colors c = colors(theme);
    // A Glass window is see-through, over whatever the desktop shows; its white text
    // is read against a dark grey that stands in for it.
    const QColor window = theme == AppTheme::Glass ? rgb(0.12, 0.12, 0.14) : c.background;
    const QColor base = theme == AppTheme::Glass ? rgb(0.16, 0.16, 0.19) : c.surface;
    // The bevel shades below derive from this colour. Glass's own elevated surface is white, which
    // lighter() would leave white, hence the solid grey.
    const QColor button = theme == AppTheme::Glass ? rgb(0.22, 0.22, 0.26) : c.elevatedSurface;
    QColor faded = c.primaryText;
    faded.setAlphaF(0.45f);

    QPalette palette;
    // Active and Inactive get equal colours, so a window keeps its look when it loses focus;
    // Disabled differs only in its faded text.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, disabled ? faded : c.primaryText);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::AlternateBase, button);
        palette.setColor(group, QPalette::Text, disabled ? faded : c.primaryText);
        palette.setColor(group, QPalette::PlaceholderText, c.secondaryText);
        palette.setColor(group, QPalette::Button, button);
        palette.setColor(group, QPalette::ButtonText, disabled ? faded : c.primaryText);
        palette.setColor(group, QPalette::BrightText, Qt::white);
        // The factors are percentages of brightness. For the Glass button, at 0.26, lighter(160)
        // gives about 0.42 and darker(160) about 0.16.
        palette.setColor(group, QPalette::Light, button.lighter(160));
        palette.setColor(group, QPalette::Midlight, button.lighter(130));
        palette.setColor(group, QPalette::Mid, button.darker(130));
        palette.setColor(group, QPalette::Dark, button.darker(160));
        palette.setColor(group, QPalette::Shadow, Qt::black);
        palette.setColor(group, QPalette::Highlight, c.accent);
        // The dark window colour reads better on the light accents than white does.
        palette.setColor(group, QPalette::HighlightedText, window);
        palette.setColor(group, QPalette::ToolTipBase, button);
        palette.setColor(group, QPalette::ToolTipText, c.primaryText);
        palette.setColor(group, QPalette::Link, c.accent);
        palette.setColor(group, QPalette::LinkVisited, c.accent.darker(120));
    }
    return palette;
}

QColor ThemeManager::backgroundColor() const { return colors(m_currentTheme).background; }

QColor ThemeManager::surfaceColor() const { return colors(m_currentTheme).surface; }

QColor ThemeManager::accentColor() const { return colors(m_currentTheme).accent; }

QColor ThemeManager::accentTextColor() const
{
    const Colors c = colors(m_currentTheme);
    // What the surface shows through a see-through Glass window stands in for it.
    const QColor surface = paintedOver(c.surface, palette(m_currentTheme).color(QPalette::Window));
    QColor highlighted = c.accent;
    highlighted.setAlphaF(0.15f);
    // A little above the 4.5 asked for, for the glyphs' smoothed edges.
    constexpr double ratio = 5.0;
    // The inner call fits the accent to the plain surface; the outer one starts from that result
    // and fits it to the highlighted row.
    return readableOn(readableOn(c.accent, surface, ratio), paintedOver(highlighted, surface), ratio);
}

QColor ThemeManager::borderColor() const { return colors(m_currentTheme).border; }

QColor ThemeManager::elevatedSurfaceColor() const { return colors(m_currentTheme).elevatedSurface; }

QColor ThemeManager::primaryTextColor() const { return colors(m_currentTheme).primaryText; }

QColor ThemeManager::secondaryTextColor() const { return colors(m_currentTheme).secondaryText; }

} // namespace quillora
