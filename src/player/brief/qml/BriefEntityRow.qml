pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// One entity: its type badge, its name and what the video says of it.
RowLayout {
    id: root

    required property string type
    required property string name
    required property string context

    spacing: 8

    BriefBadge {
        label: root.type
        tint: SystemColors.blue
        tintOpacity: 0.15
        color: SystemColors.label
        minimumWidth: 55
    }
    ColumnLayout {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop

        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Layout.fillWidth: true
            text: root.name
            textFormat: Text.PlainText
            font.family: Typography.callout.family
            font.pixelSize: Typography.callout.pixelSize
            font.bold: true
            color: SystemColors.label
            wrapMode: Text.Wrap
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Layout.fillWidth: true
            visible: root.context !== ""
            text: root.context
            textFormat: Text.PlainText
            font: Typography.caption
            color: SystemColors.secondaryLabel
            wrapMode: Text.Wrap
        }
    }
}
