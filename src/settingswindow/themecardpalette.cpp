/*
 * Supplies the colours, names and descriptions of the theme preview cards. Standard uses three
 * system colours copied in the constructor, while the other themes have fixed values. Names come
 * from ThemeManager, and themes() follows its order.
 */
#include "settingswindow/themecardpalette.h"

namespace quillora {
namespace {

QColor rgb(double red, double green, double blue, double alpha = 1.0)
{
    // Components run from 0 to 1, so 0.2 is 51 of 255. Qt 6 takes floats here, hence the casts.
    return QColor::fromRgbF(float(red), float(green), float(blue), float(alpha));
}

} // namespace

ThemeCardPalette::ThemeCardPalette(QObject *parent)
    : ThemeCardPalette(SystemColors(ThemeManager::shared().systemPalette()), parent)
{
}

ThemeCardPalette::ThemeCardPalette(const SystemColors &systemColors, QObject *parent)
    : QObject(parent), m_window(systemColors.windowBackground()), m_gray(systemColors.gray()),
      m_blue(systemColors.blue())
{
}

QVariantList ThemeCardPalette::themes()
{
    QVariantList themes;
    // Each theme goes into the list as a plain int.
    for (AppTheme theme : ThemeManager::allThemes)
        themes.append(int(theme));
    return themes;
}

ThemeCardPalette::Colors ThemeCardPalette::colors(AppTheme theme) const
{
    // Without a default case, compilers that check enum switches can point out a newly added
    // theme; the return below covers values outside the enum.
    switch (theme) {
    case AppTheme::Standard:
        // Standard is the light system look, and its preview is too.
        return {m_window, m_gray, m_blue};
    case AppTheme::Glass:
        // The first two colours are translucent: dark grey at 80% and white at 20% opacity.
        return {rgb(0.2, 0.2, 0.2, 0.8), rgb(1, 1, 1, 0.2), rgb(0.4, 0.7, 1.0)};
    case AppTheme::Midnight:
        return {rgb(0.08, 0.06, 0.14), rgb(0.2, 0.15, 0.35), rgb(0.6, 0.4, 1.0)};
    case AppTheme::Ocean:
        return {rgb(0.05, 0.1, 0.18), rgb(0.12, 0.22, 0.38), rgb(0.3, 0.8, 0.9)};
    }
    return {};
}

QString ThemeCardPalette::name(AppTheme theme) { return ThemeManager::rawValue(theme); }

QString ThemeCardPalette::description(AppTheme theme)
{
    switch (theme) {
    case AppTheme::Standard:
        return QStringLiteral("Clean default look");
    case AppTheme::Glass:
        return QStringLiteral("Translucent glass panels");
    case AppTheme::Midnight:
        return QStringLiteral("Deep dark with purple accents");
    case AppTheme::Ocean:
        return QStringLiteral("Dark blue tones");
    }
    return {};
}

} // namespace quillora
