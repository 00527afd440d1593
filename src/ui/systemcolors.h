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
    Q_PROPERTY(QColor red READ red NOTIFY colorsChanged)
    Q_PROPERTY(QColor orange READ orange NOTIFY colorsChanged)
    Q_PROPERTY(QColor yellow READ yellow NOTIFY colorsChanged)
    Q_PROPERTY(QColor green READ green NOTIFY colorsChanged)
    Q_PROPERTY(QColor mint READ mint NOTIFY colorsChanged)
    Q_PROPERTY(QColor teal READ teal NOTIFY colorsChanged)
    Q_PROPERTY(QColor cyan READ cyan NOTIFY colorsChanged)
    Q_PROPERTY(QColor blue READ blue NOTIFY colorsChanged)
    Q_PROPERTY(QColor indigo READ indigo NOTIFY colorsChanged)
    Q_PROPERTY(QColor purple READ purple NOTIFY colorsChanged)
    Q_PROPERTY(QColor pink READ pink NOTIFY colorsChanged)
    Q_PROPERTY(QColor brown READ brown NOTIFY colorsChanged)
    Q_PROPERTY(QColor gray READ gray NOTIFY colorsChanged)
    Q_PROPERTY(QColor label READ label NOTIFY colorsChanged)
    Q_PROPERTY(QColor secondaryLabel READ secondaryLabel NOTIFY colorsChanged)
    Q_PROPERTY(QColor tertiaryLabel READ tertiaryLabel NOTIFY colorsChanged)
    Q_PROPERTY(QColor quaternaryLabel READ quaternaryLabel NOTIFY colorsChanged)
    Q_PROPERTY(QColor fill READ fill NOTIFY colorsChanged)
    Q_PROPERTY(QColor secondaryFill READ secondaryFill NOTIFY colorsChanged)
    Q_PROPERTY(QColor tertiaryFill READ tertiaryFill NOTIFY colorsChanged)
    Q_PROPERTY(QColor quaternaryFill READ quaternaryFill NOTIFY colorsChanged)
    Q_PROPERTY(QColor windowBackground READ windowBackground NOTIFY colorsChanged)
    Q_PROPERTY(QColor controlBackground READ controlBackground NOTIFY colorsChanged)
    Q_PROPERTY(QColor separator READ separator NOTIFY colorsChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY colorsChanged)
    Q_PROPERTY(QColor ultraThinMaterial READ ultraThinMaterial NOTIFY colorsChanged)
    Q_PROPERTY(QColor thinMaterial READ thinMaterial NOTIFY colorsChanged)
    Q_PROPERTY(QColor regularMaterial READ regularMaterial NOTIFY colorsChanged)
    Q_PROPERTY(QColor thickMaterial READ thickMaterial NOTIFY colorsChanged)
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

    // Follows the application palette, which the theme sets; `palette` stands in for
    // it in tests and stays.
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

signals:
    // The application palette changed: every colour may have.
    void colorsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPalette m_palette;
};

} // namespace quillora
