#pragma once

#include "ui/systemcolors.h"

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QtQml/qqmlregistration.h>

namespace quillora {

// The one dark look of the capture tool sheets, whatever the theme: a dark
// palette for their controls and the named colours taken over that palette, so
// the hues and greys read on it. QML reaches it as the singleton `ToolSheetStyle`.
class ToolSheetStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(quillora::SystemColors *colors READ colors CONSTANT)
    Q_PROPERTY(QColor window READ window CONSTANT)
    Q_PROPERTY(QColor windowText READ windowText CONSTANT)
    Q_PROPERTY(QColor base READ base CONSTANT)
    Q_PROPERTY(QColor alternateBase READ alternateBase CONSTANT)
    Q_PROPERTY(QColor text READ text CONSTANT)
    Q_PROPERTY(QColor button READ button CONSTANT)
    Q_PROPERTY(QColor buttonText READ buttonText CONSTANT)
    Q_PROPERTY(QColor highlight READ highlight CONSTANT)
    Q_PROPERTY(QColor highlightedText READ highlightedText CONSTANT)
    Q_PROPERTY(QColor placeholderText READ placeholderText CONSTANT)
    Q_PROPERTY(QColor light READ light CONSTANT)
    Q_PROPERTY(QColor midlight READ midlight CONSTANT)
    Q_PROPERTY(QColor mid READ mid CONSTANT)
    Q_PROPERTY(QColor dark READ dark CONSTANT)
    Q_PROPERTY(QColor shadow READ shadow CONSTANT)
    Q_PROPERTY(QColor toolTipBase READ toolTipBase CONSTANT)
    Q_PROPERTY(QColor toolTipText READ toolTipText CONSTANT)
    Q_PROPERTY(QColor disabledText READ disabledText CONSTANT)

public:
    explicit ToolSheetStyle(QObject *parent = nullptr);

    // The sheets' palette: a dark window with light text and the blue accent.
    static QPalette palette();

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
    QColor disabledText() const { return palette().color(QPalette::Disabled, QPalette::Text); }

private:
    static QColor role(QPalette::ColorRole role) { return palette().color(QPalette::Active, role); }

    SystemColors m_colors;
};

} // namespace quillora
