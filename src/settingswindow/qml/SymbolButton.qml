pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// A button with a symbol before its text; a destructive one reads in red.
Button {
    id: root

    required property string symbol
    property bool destructive: false

    readonly property color textColor: root.destructive ? SystemColors.red : root.palette.buttonText

    contentItem: RowLayout {
        spacing: 6

        Icon {
            name: root.symbol
            size: 14
            color: root.textColor
            opacity: root.enabled ? 1 : 0.5
        }
        Label {
            text: root.text
            textFormat: Text.PlainText
            font: root.font
            color: root.textColor
            opacity: root.enabled ? 1 : 0.5
        }
    }
}
