pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// A prominent button filled with its tint, with a symbol before its title:
// "Start Recording" in red, "Stop" in the accent colour.
Button {
    id: root

    property string symbol
    property color tint: SystemColors.accent
    property font titleFont: Typography.body

    leftPadding: 12
    rightPadding: 12
    topPadding: 5
    bottomPadding: 5
    font: root.titleFont

    background: Rectangle {
        implicitHeight: 28
        radius: 6
        color: root.down ? Qt.darker(root.tint, 1.15) : root.tint
        opacity: root.enabled ? 1 : 0.4
    }
    contentItem: RowLayout {
        spacing: 6
        Icon {
            visible: root.symbol !== ""
            // A name the symbol table knows even while hidden.
            name: root.symbol !== "" ? root.symbol : "record.circle"
            size: root.font.pixelSize + 2
            color: "white"
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            // Wraps only where a layout gives the button less than its title needs.
            Layout.fillWidth: true
            text: root.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: root.font
            color: "white"
        }
    }
}
