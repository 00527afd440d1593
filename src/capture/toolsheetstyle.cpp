/*
 * Relays the change signal of the named colours as its own and hands out the application's
 * palette.
 */
#include "capture/toolsheetstyle.h"

#include <QGuiApplication>

namespace quillora {

ToolSheetStyle::ToolSheetStyle(QObject *parent) : QObject(parent)
{
    connect(&m_colors, &SystemColors::colorsChanged, this, &ToolSheetStyle::colorsChanged);
}

QPalette ToolSheetStyle::palette() { return QGuiApplication::palette(); }

} // namespace quillora
