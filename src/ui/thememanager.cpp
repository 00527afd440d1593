#include "ui/thememanager.h"

#include "ui/systemcolors.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QSettings>
#include <QWindow>

namespace quillora {
namespace {

const QString kThemeSetting = QStringLiteral("appTheme");

using Name = SystemColors::Name;

QColor rgb(double red, double green, double blue) { return QColor::fromRgbF(float(red), float(green), float(blue)); }

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

} // namespace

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
    return {};
}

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
    const QString stored = QSettings().value(kThemeSetting, rawValue(AppTheme::Standard)).toString();
    m_currentTheme = themeFromRawValue(stored).value_or(AppTheme::Standard);
}

ThemeManager &ThemeManager::shared()
{
    static ThemeManager instance(QGuiApplication::palette());
    return instance;
}

ThemeManager *ThemeManager::create(QQmlEngine *, QJSEngine *)
{
    QQmlEngine::setObjectOwnership(&shared(), QQmlEngine::CppOwnership);
    return &shared();
}

void ThemeManager::setCurrentTheme(AppTheme theme)
{
    QSettings().setValue(kThemeSetting, rawValue(theme));
    const bool changed = theme != m_currentTheme;
    m_currentTheme = theme;
    applyToWindows();
    if (changed)
        emit currentThemeChanged();
}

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
    const WindowStyle style = windowStyle(m_currentTheme);
    for (QWindow *window : QGuiApplication::topLevelWindows())
        applyWindowStyle(*window, style);
}

QColor ThemeManager::backgroundColor() const
{
    switch (m_currentTheme) {
    case AppTheme::Standard:
        return SystemColors::color(Name::WindowBackground, m_system);
    case AppTheme::Glass:
        return withOpacity(Qt::black, 0.001);
    case AppTheme::Midnight:
        return rgb(0.08, 0.06, 0.14);
    case AppTheme::Ocean:
        return rgb(0.05, 0.1, 0.18);
    }
    return {};
}

QColor ThemeManager::surfaceColor() const
{
    switch (m_currentTheme) {
    case AppTheme::Standard:
        return SystemColors::color(Name::ControlBackground, m_system);
    case AppTheme::Glass:
        return withOpacity(Qt::white, 0.06);
    case AppTheme::Midnight:
        return rgb(0.12, 0.09, 0.2);
    case AppTheme::Ocean:
        return rgb(0.08, 0.14, 0.24);
    }
    return {};
}

QColor ThemeManager::accentColor() const
{
    switch (m_currentTheme) {
    case AppTheme::Standard:
        return SystemColors::color(Name::Accent, m_system);
    case AppTheme::Glass:
        return rgb(0.4, 0.7, 1.0);
    case AppTheme::Midnight:
        return rgb(0.6, 0.4, 1.0);
    case AppTheme::Ocean:
        return rgb(0.3, 0.8, 0.9);
    }
    return {};
}

QColor ThemeManager::borderColor() const
{
    switch (m_currentTheme) {
    case AppTheme::Standard:
        return SystemColors::color(Name::Separator, m_system);
    case AppTheme::Glass:
        return withOpacity(Qt::white, 0.1);
    case AppTheme::Midnight:
        return withOpacity(SystemColors::color(Name::Purple, m_system), 0.2);
    case AppTheme::Ocean:
        return withOpacity(SystemColors::color(Name::Cyan, m_system), 0.15);
    }
    return {};
}

QColor ThemeManager::elevatedSurfaceColor() const
{
    switch (m_currentTheme) {
    case AppTheme::Standard:
        return SystemColors::color(Name::ControlBackground, m_system);
    case AppTheme::Glass:
        return withOpacity(Qt::white, 0.08);
    case AppTheme::Midnight:
        return rgb(0.15, 0.12, 0.25);
    case AppTheme::Ocean:
        return rgb(0.1, 0.18, 0.3);
    }
    return {};
}

QColor ThemeManager::primaryTextColor() const
{
    switch (m_currentTheme) {
    case AppTheme::Standard:
        return SystemColors::color(Name::Label, m_system);
    case AppTheme::Glass:
        return QColor(Qt::white);
    case AppTheme::Midnight:
        return rgb(0.9, 0.85, 1.0);
    case AppTheme::Ocean:
        return rgb(0.85, 0.95, 1.0);
    }
    return {};
}

QColor ThemeManager::secondaryTextColor() const
{
    switch (m_currentTheme) {
    case AppTheme::Standard:
        return SystemColors::color(Name::SecondaryLabel, m_system);
    case AppTheme::Glass:
        return withOpacity(Qt::white, 0.7);
    case AppTheme::Midnight:
        return rgb(0.7, 0.6, 0.85);
    case AppTheme::Ocean:
        return rgb(0.55, 0.75, 0.85);
    }
    return {};
}

} // namespace quillora
