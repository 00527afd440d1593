#pragma once

#include "ui/windowstyle.h"

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace quillora {

// The colour theme the user chose, kept under "appTheme", with the seven palette
// colours views paint with and the styling pass over every window. One shared
// instance on the GUI thread, made on first use; QML reaches it as the singleton
// `ThemeManager`.
class ThemeManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(quillora::ThemeManager::AppTheme currentTheme READ currentTheme WRITE setCurrentTheme NOTIFY
                   currentThemeChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor NOTIFY currentThemeChanged)
    Q_PROPERTY(QColor surfaceColor READ surfaceColor NOTIFY currentThemeChanged)
    Q_PROPERTY(QColor accentColor READ accentColor NOTIFY currentThemeChanged)
    // The accent for text, such as timestamps: as near the accent as reads at 4.5:1.
    Q_PROPERTY(QColor accentTextColor READ accentTextColor NOTIFY currentThemeChanged)
    Q_PROPERTY(QColor borderColor READ borderColor NOTIFY currentThemeChanged)
    Q_PROPERTY(QColor elevatedSurfaceColor READ elevatedSurfaceColor NOTIFY currentThemeChanged)
    Q_PROPERTY(QColor primaryTextColor READ primaryTextColor NOTIFY currentThemeChanged)
    Q_PROPERTY(QColor secondaryTextColor READ secondaryTextColor NOTIFY currentThemeChanged)
public:
    enum class AppTheme {
        Standard,
        Glass,
        Midnight,
        Ocean,
    };
    Q_ENUM(AppTheme)

    static constexpr std::array<AppTheme, 4> allThemes{AppTheme::Standard, AppTheme::Glass, AppTheme::Midnight,
                                                       AppTheme::Ocean};

    // "Standard", "Glass", "Midnight" or "Ocean": the stored form and the name shown.
    static QString rawValue(AppTheme theme);
    // An exact, case-sensitive match of the four raw values.
    static std::optional<AppTheme> themeFromRawValue(const QString &raw);

    // Reads "appTheme" (Standard when absent or unknown) and takes the Standard
    // theme's system colours from `systemPalette` once. Writes nothing, styles nothing.
    explicit ThemeManager(const QPalette &systemPalette, QObject *parent = nullptr);

    // The instance over the application palette.
    static ThemeManager &shared();
    static ThemeManager *create(QQmlEngine *, QJSEngine *);

    AppTheme currentTheme() const { return m_currentTheme; }
    // Every assignment, also of the theme in force, stores it and restyles every window.
    void setCurrentTheme(AppTheme theme);

    // Styles every window the application has now for the theme in force, and gives
    // the application that theme's palette, which controls and SystemColors follow.
    Q_INVOKABLE void applyToWindows() const;
    // What this pass gives a window under `theme`.
    WindowStyle windowStyle(AppTheme theme) const;
    // The application palette under `theme`: the system's for Standard; for the dark
    // themes their own colours in every role, so no text keeps the system's dark grey.
    QPalette palette(AppTheme theme) const;
    // The palette the Standard theme was made from.
    const QPalette &systemPalette() const { return m_system; }

    QColor backgroundColor() const;
    QColor surfaceColor() const;
    QColor accentColor() const;
    // The accent made readable as body text on the surface, also on a row the accent
    // highlights faintly.
    QColor accentTextColor() const;
    QColor borderColor() const;
    QColor elevatedSurfaceColor() const;
    QColor primaryTextColor() const;
    QColor secondaryTextColor() const;

signals:
    void currentThemeChanged();

private:
    // The seven colours of `theme`.
    struct Colors {
        QColor background, surface, accent, border, elevatedSurface, primaryText, secondaryText;
    };
    Colors colors(AppTheme theme) const;

    QPalette m_system;
    AppTheme m_currentTheme = AppTheme::Standard;
};

using AppTheme = ThemeManager::AppTheme;

} // namespace quillora
