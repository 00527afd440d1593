pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// One toolbar button: a symbol beside its label, with an optional tooltip.
ToolButton {
    id: root

    required property string symbol
    property string tooltip: ""
    // A narrow window shows the symbol alone and names the button in its tooltip.
    property bool compact: false

    contentItem: RowLayout {
        spacing: 5
        opacity: root.enabled ? 1.0 : 0.4

        Icon {
            name: root.symbol
            size: 16
            color: ThemeManager.primaryTextColor
        }
        Label {
            visible: !root.compact
            text: root.text
            textFormat: Text.PlainText
            font: Typography.callout
            color: ThemeManager.primaryTextColor
        }
    }

    readonly property string shownTooltip: root.tooltip !== "" ? root.tooltip : root.compact ? root.text : ""

    ToolTip.visible: root.shownTooltip !== "" && root.hovered
    ToolTip.delay: 600
    ToolTip.text: root.shownTooltip
}
