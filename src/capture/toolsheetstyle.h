/*
 * Offers QML the colours of the application's palette, one property per role, beside the named
 * colours of m_colors. Nothing is cached: each palette getter asks for the application's palette
 * again, so a read gives the colour in force at that moment. Bindings learn that they must read
 * again through colorsChanged, which the constructor ties to the same signal of m_colors.
 */
#pragma once

#include "ui/systemcolors.h"

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QtQml/qqmlregistration.h>

namespace quillora {

// The look of the capture tool sheets: the palette of the theme in force for their
// controls and the named colours taken over that palette, so the hues and greys
// read on it and follow a change of theme. QML reaches it as the singleton
// `ToolSheetStyle`.
class ToolSheetStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(quillora::SystemColors *colors READ colors CONSTANT)
    Q_PROPERTY(QColor window READ window NOTIFY colorsChanged)
    Q_PROPERTY(QColor windowText READ windowText NOTIFY colorsChanged)
    Q_PROPERTY(QColor base READ base NOTIFY colorsChanged)
    Q_PROPERTY(QColor alternateBase READ alternateBase NOTIFY colorsChanged)
    Q_PROPERTY(QColor text READ text NOTIFY colorsChanged)
    Q_PROPERTY(QColor button READ button NOTIFY colorsChanged)
    Q_PROPERTY(QColor buttonText READ buttonText NOTIFY colorsChanged)
    Q_PROPERTY(QColor highlight READ highlight NOTIFY colorsChanged)
    Q_PROPERTY(QColor highlightedText READ highlightedText NOTIFY colorsChanged)
    Q_PROPERTY(QColor placeholderText READ placeholderText NOTIFY colorsChanged)
    Q_PROPERTY(QColor light READ light NOTIFY colorsChanged)
    Q_PROPERTY(QColor midlight READ midlight NOTIFY colorsChanged)
    Q_PROPERTY(QColor mid READ mid NOTIFY colorsChanged)
    Q_PROPERTY(QColor dark READ dark NOTIFY colorsChanged)
    Q_PROPERTY(QColor shadow READ shadow NOTIFY colorsChanged)
    Q_PROPERTY(QColor toolTipBase READ toolTipBase NOTIFY colorsChanged)
    Q_PROPERTY(QColor toolTipText READ toolTipText NOTIFY colorsChanged)
    Q_PROPERTY(QColor disabledText READ disabledText NOTIFY colorsChanged)

public:
    // The parent must stay optional: the QML engine makes the singleton itself and needs a
    // constructor it can call without arguments.
    explicit ToolSheetStyle(QObject *parent = nullptr);

    // The sheets' palette: the application's, which the theme sets.
    static QPalette palette();

    // Points into this object, so it must not be deleted or kept longer than the style. The
    // property is CONSTANT because the pointer stays the same even when the colours behind it
    // change.
    SystemColors *colors() { return &m_colors; }
    QColor window() const { return role(QPalette::Window); }
    QColor windowText() const { return role(QPalette::WindowText); }
    QColor base() const { return role(QPalette::Base); }
    QColor alternateBase() const { return role(QPalette::AlternateBase); }
    QColor text() const { return role(QPalette::Text); }
    QColor button() const { return role(QPalette::Button); }
    QColor buttonText() const { return role(QPalette::ButtonText); }
    QColor highlight() const { return role(QPalette::Highlight); }
    QColor highlightedText() const { return role(QPalette::HighlightedText); }
    QColor placeholderText() const { return role(QPalette::PlaceholderText); }
    QColor light() const { return role(QPalette::Light); }
    QColor midlight() const { return role(QPalette::Midlight); }
    QColor mid() const { return role(QPalette::Mid); }
    QColor dark() const { return role(QPalette::Dark); }
    QColor shadow() const { return role(QPalette::Shadow); }
    QColor toolTipBase() const { return role(QPalette::ToolTipBase); }
    QColor toolTipText() const { return role(QPalette::ToolTipText); }
    // Bypasses role(), which is fixed to the Active group, since the greyed text is in the
    // Disabled group.
    QColor disabledText() const { return palette().color(QPalette::Disabled, QPalette::Text); }

signals:
    // Shared by all the palette properties, so one emission refreshes every binding to them.
    void colorsChanged();

private:
    // Asks for the Active group by name, so the sheets keep the same colours when their window
    // loses focus.
    static QColor role(QPalette::ColorRole role) { return palette().color(QPalette::Active, role); }

    SystemColors m_colors;
};

} // namespace quillora
