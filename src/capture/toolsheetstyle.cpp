#include "capture/toolsheetstyle.h"

namespace quillora {

ToolSheetStyle::ToolSheetStyle(QObject *parent) : QObject(parent), m_colors(palette()) {}

QPalette ToolSheetStyle::palette()
{
    static const QPalette dark = [] {
        QPalette p;
        const auto set = [&p](QPalette::ColorRole role, QRgb rgb) { p.setColor(role, QColor::fromRgb(rgb)); };
        set(QPalette::Window, qRgb(30, 30, 32));
        set(QPalette::WindowText, qRgb(255, 255, 255));
        set(QPalette::Base, qRgb(24, 24, 26));
        set(QPalette::AlternateBase, qRgb(40, 40, 43));
        set(QPalette::Text, qRgb(255, 255, 255));
        set(QPalette::Button, qRgb(58, 58, 62));
        set(QPalette::ButtonText, qRgb(255, 255, 255));
        set(QPalette::BrightText, qRgb(255, 69, 58));
        set(QPalette::Highlight, qRgb(10, 132, 255));
        set(QPalette::HighlightedText, qRgb(255, 255, 255));
        set(QPalette::PlaceholderText, qRgb(130, 130, 136));
        set(QPalette::Light, qRgb(90, 90, 96));
        set(QPalette::Midlight, qRgb(72, 72, 78));
        set(QPalette::Mid, qRgb(48, 48, 52));
        set(QPalette::Dark, qRgb(20, 20, 22));
        set(QPalette::Shadow, qRgb(0, 0, 0));
        set(QPalette::ToolTipBase, qRgb(50, 50, 54));
        set(QPalette::ToolTipText, qRgb(255, 255, 255));
        set(QPalette::Link, qRgb(10, 132, 255));
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            p.setColor(QPalette::Disabled, role, QColor::fromRgb(qRgb(110, 110, 115)));
        p.setColor(QPalette::Disabled, QPalette::Button, QColor::fromRgb(qRgb(44, 44, 48)));
        return p;
    }();
    return dark;
}

} // namespace quillora
