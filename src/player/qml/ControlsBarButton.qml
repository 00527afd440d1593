pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillora.Ui

// One plain button of the controls bar: a symbol with its tooltip.
ToolButton {
    id: root

    required property string symbol
    property string tooltip: ""
    property real symbolSize: 15
    property color symbolColor: ThemeManager.primaryTextColor

    flat: true
    padding: 4
    focusPolicy: Qt.TabFocus

    contentItem: Icon {
        name: root.symbol
        size: root.symbolSize
        color: root.symbolColor
        opacity: root.enabled ? 1.0 : 0.35
    }

    // The symbol says nothing to a screen reader; the tooltip says what the button does.
    Accessible.name: root.tooltip

    ToolTip.visible: root.tooltip !== "" && root.hovered
    ToolTip.delay: 600
    ToolTip.text: root.tooltip
}
