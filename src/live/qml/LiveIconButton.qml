pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillora.Ui

// A plain symbol button of the live views: no bezel, the symbol in its colour, its
// help text as a tooltip, and a name a screen reader says (the help text unless given).
ToolButton {
    id: root

    required property string symbol
    property color symbolColor: ThemeManager.secondaryTextColor
    property real symbolSize: Typography.body.pixelSize
    property string tooltip: ""
    property string label: root.tooltip

    Accessible.name: root.label
    flat: true
    padding: 2
    background: null
    contentItem: Icon {
        name: root.symbol
        size: root.symbolSize
        color: root.symbolColor
        opacity: root.enabled ? 1.0 : 0.35
    }

    ToolTip.visible: root.tooltip !== "" && root.hovered
    ToolTip.delay: 600
    ToolTip.text: root.tooltip
}
