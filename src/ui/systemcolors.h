#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QtQml/qqmlregistration.h>

namespace quillora {

// The named system colours views use, from one table, so no view invents its own:
// the hues (red … gray), the label and fill greys, the window, control and separator
// colours, the accent, and translucent "materials" laid over content. Hues have a
// light and a dark form; the greys are the palette's text colour at fixed
// opacities. Everything is taken once from the application palette when the object
// is made. QML reaches it as the singleton `SystemColors`.
class SystemColors : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor red READ red CONSTANT)
    Q_PROPERTY(QColor orange READ orange CONSTANT)
    Q_PROPERTY(QColor yellow READ yellow CONSTANT)
    Q_PROPERTY(QColor green READ green CONSTANT)
    Q_PROPERTY(QColor mint READ mint CONSTANT)
    Q_PROPERTY(QColor teal READ teal CONSTANT)
    Q_PROPERTY(QColor cyan READ cyan CONSTANT)
    Q_PROPERTY(QColor blue READ blue CONSTANT)
    Q_PROPERTY(QColor indigo READ indigo CONSTANT)
    Q_PROPERTY(QColor purple READ purple CONSTANT)
    Q_PROPERTY(QColor pink READ pink CONSTANT)
    Q_PROPERTY(QColor brown READ brown CONSTANT)
    Q_PROPERTY(QColor gray READ gray CONSTANT)
    Q_PROPERTY(QColor label READ label CONSTANT)
    Q_PROPERTY(QColor secondaryLabel READ secondaryLabel CONSTANT)
    Q_PROPERTY(QColor tertiaryLabel READ tertiaryLabel CONSTANT)
    Q_PROPERTY(QColor quaternaryLabel READ quaternaryLabel CONSTANT)
    Q_PROPERTY(QColor fill READ fill CONSTANT)
    Q_PROPERTY(QColor secondaryFill READ secondaryFill CONSTANT)
    Q_PROPERTY(QColor tertiaryFill READ tertiaryFill CONSTANT)
    Q_PROPERTY(QColor quaternaryFill READ quaternaryFill CONSTANT)
    Q_PROPERTY(QColor windowBackground READ windowBackground CONSTANT)
    Q_PROPERTY(QColor controlBackground READ controlBackground CONSTANT)
    Q_PROPERTY(QColor separator READ separator CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor ultraThinMaterial READ ultraThinMaterial CONSTANT)
    Q_PROPERTY(QColor thinMaterial READ thinMaterial CONSTANT)
    Q_PROPERTY(QColor regularMaterial READ regularMaterial CONSTANT)
    Q_PROPERTY(QColor thickMaterial READ thickMaterial CONSTANT)
public:
    enum class Name {
        Red,
        Orange,
        Yellow,
        Green,
        Mint,
        Teal,
        Cyan,
        Blue,
        Indigo,
        Purple,
        Pink,
        Brown,
        Gray,
        Label,
        SecondaryLabel,
        TertiaryLabel,
        QuaternaryLabel,
        Fill,
        SecondaryFill,
        TertiaryFill,
        QuaternaryFill,
        WindowBackground,
        ControlBackground,
        Separator,
        Accent,
        UltraThinMaterial,
        ThinMaterial,
        RegularMaterial,
        ThickMaterial,
    };
    Q_ENUM(Name)

    // Takes the application palette; `palette` stands in for it in tests.
    explicit SystemColors(QObject *parent = nullptr);
    explicit SystemColors(const QPalette &palette, QObject *parent = nullptr);

    // The colour under `name` for `palette`: a dark window gives the dark hues.
    static QColor color(Name name, const QPalette &palette);
    QColor color(Name name) const { return color(name, m_palette); }

    QColor red() const { return color(Name::Red); }
    QColor orange() const { return color(Name::Orange); }
    QColor yellow() const { return color(Name::Yellow); }
    QColor green() const { return color(Name::Green); }
    QColor mint() const { return color(Name::Mint); }
    QColor teal() const { return color(Name::Teal); }
    QColor cyan() const { return color(Name::Cyan); }
    QColor blue() const { return color(Name::Blue); }
    QColor indigo() const { return color(Name::Indigo); }
    QColor purple() const { return color(Name::Purple); }
    QColor pink() const { return color(Name::Pink); }
    QColor brown() const { return color(Name::Brown); }
    QColor gray() const { return color(Name::Gray); }
    QColor label() const { return color(Name::Label); }
    QColor secondaryLabel() const { return color(Name::SecondaryLabel); }
    QColor tertiaryLabel() const { return color(Name::TertiaryLabel); }
    QColor quaternaryLabel() const { return color(Name::QuaternaryLabel); }
    QColor fill() const { return color(Name::Fill); }
    QColor secondaryFill() const { return color(Name::SecondaryFill); }
    QColor tertiaryFill() const { return color(Name::TertiaryFill); }
    QColor quaternaryFill() const { return color(Name::QuaternaryFill); }
    QColor windowBackground() const { return color(Name::WindowBackground); }
    QColor controlBackground() const { return color(Name::ControlBackground); }
    QColor separator() const { return color(Name::Separator); }
    QColor accent() const { return color(Name::Accent); }
    QColor ultraThinMaterial() const { return color(Name::UltraThinMaterial); }
    QColor thinMaterial() const { return color(Name::ThinMaterial); }
    QColor regularMaterial() const { return color(Name::RegularMaterial); }
    QColor thickMaterial() const { return color(Name::ThickMaterial); }

private:
    QPalette m_palette;
};

} // namespace quillora
