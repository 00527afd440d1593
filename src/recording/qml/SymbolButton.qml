pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// A bordered button with a symbol before its title ("Capture", "Mark") and a tooltip.
Button {
    id: root

    required property string symbol
    property string toolTipText

    ToolTip.visible: root.hovered && root.toolTipText !== ""
    ToolTip.text: root.toolTipText
    ToolTip.delay: 600

    contentItem: RowLayout {
        spacing: 6
        opacity: root.enabled ? 1 : 0.4
        Icon {
            name: root.symbol
            size: root.font.pixelSize + 2
            color: ThemeManager.primaryTextColor
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: root.text
            textFormat: Text.PlainText
            font: root.font
            color: ThemeManager.primaryTextColor
        }
    }
}
