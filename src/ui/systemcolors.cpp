#include "ui/systemcolors.h"

#include <QEvent>
#include <QGuiApplication>

namespace quillora {
namespace {

using Name = SystemColors::Name;

// Where a colour comes from: a fixed hue, or a palette colour at an opacity.
struct ColorSpec {
    Name name;
    QRgb light;             // a hue on a light window; 0 for palette colours
    QRgb dark;              // the same hue on a dark window
    QPalette::ColorRole role;
    double opacity;
};

constexpr QPalette::ColorRole kNoRole = QPalette::NoRole;

constexpr ColorSpec kColors[] = {
    {Name::Red, qRgb(255, 59, 48), qRgb(255, 69, 58), kNoRole, 1},
    {Name::Orange, qRgb(255, 149, 0), qRgb(255, 159, 10), kNoRole, 1},
    {Name::Yellow, qRgb(255, 204, 0), qRgb(255, 214, 10), kNoRole, 1},
    {Name::Green, qRgb(40, 205, 65), qRgb(50, 215, 75), kNoRole, 1},
    {Name::Mint, qRgb(0, 199, 190), qRgb(102, 212, 207), kNoRole, 1},
    {Name::Teal, qRgb(89, 173, 196), qRgb(106, 196, 220), kNoRole, 1},
    {Name::Cyan, qRgb(85, 190, 240), qRgb(90, 200, 245), kNoRole, 1},
    {Name::Blue, qRgb(0, 122, 255), qRgb(10, 132, 255), kNoRole, 1},
    {Name::Indigo, qRgb(88, 86, 214), qRgb(94, 92, 230), kNoRole, 1},
    {Name::Purple, qRgb(175, 82, 222), qRgb(191, 90, 242), kNoRole, 1},
    {Name::Pink, qRgb(255, 45, 85), qRgb(255, 55, 95), kNoRole, 1},
    {Name::Brown, qRgb(162, 132, 94), qRgb(172, 142, 104), kNoRole, 1},
    {Name::Gray, qRgb(142, 142, 147), qRgb(152, 152, 157), kNoRole, 1},
    // Faded no further than text stays readable (4.5:1, as WCAG asks for body text)
    // on the window and on a light fill over it, in every theme.
    {Name::Label, 0, 0, QPalette::WindowText, 0.85},
    {Name::SecondaryLabel, 0, 0, QPalette::WindowText, 0.62},
    {Name::TertiaryLabel, 0, 0, QPalette::WindowText, 0.58},
    {Name::QuaternaryLabel, 0, 0, QPalette::WindowText, 0.1},
    {Name::Fill, 0, 0, QPalette::WindowText, 0.1},
    {Name::SecondaryFill, 0, 0, QPalette::WindowText, 0.08},
    {Name::TertiaryFill, 0, 0, QPalette::WindowText, 0.05},
    {Name::QuaternaryFill, 0, 0, QPalette::WindowText, 0.03},
    {Name::WindowBackground, 0, 0, QPalette::Window, 1},
    {Name::ControlBackground, 0, 0, QPalette::Base, 1},
    {Name::Separator, 0, 0, QPalette::WindowText, 0.1},
    {Name::Accent, 0, 0, QPalette::Highlight, 1},
    // Materials: the window colour, translucent, so content behind shows through.
    {Name::UltraThinMaterial, 0, 0, QPalette::Window, 0.35},
    {Name::ThinMaterial, 0, 0, QPalette::Window, 0.55},
    {Name::RegularMaterial, 0, 0, QPalette::Window, 0.72},
    {Name::ThickMaterial, 0, 0, QPalette::Window, 0.85},
};

bool isDark(const QPalette &palette) { return palette.color(QPalette::Window).lightnessF() < 0.5; }

} // namespace

SystemColors::SystemColors(QObject *parent) : SystemColors(QGuiApplication::palette(), parent)
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
}

bool SystemColors::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ApplicationPaletteChange && watched == QCoreApplication::instance()) {
        m_palette = QGuiApplication::palette();
        emit colorsChanged();
    }
    return QObject::eventFilter(watched, event);
}

SystemColors::SystemColors(const QPalette &palette, QObject *parent) : QObject(parent), m_palette(palette) {}

QColor SystemColors::color(Name name, const QPalette &palette)
{
    for (const ColorSpec &spec : kColors) {
        if (spec.name != name)
            continue;
        if (spec.role == kNoRole)
            return QColor::fromRgb(isDark(palette) ? spec.dark : spec.light);
        QColor color = palette.color(QPalette::Active, spec.role);
        color.setAlphaF(float(spec.opacity));
        return color;
    }
    Q_ASSERT_X(false, "SystemColors::color", "a name without a row in the table");
    return {};
}

} // namespace quillora
