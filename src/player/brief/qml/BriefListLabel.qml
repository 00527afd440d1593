pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// One entry of a brief's plain lists, behind the list's symbol.
RowLayout {
    id: root

    required property string text
    required property string symbol

    Icon {
        Layout.alignment: Qt.AlignTop
        name: root.symbol
        size: Typography.callout.pixelSize + 2
        color: SystemColors.label
    }
    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Layout.fillWidth: true
        text: root.text
        textFormat: Text.PlainText
        font: Typography.callout
        color: SystemColors.label
        wrapMode: Text.Wrap
    }
}
