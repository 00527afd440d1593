pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quillora.Recording
import Quillora.Ui

// One source's level in the live page's bar: its short name, then a thin green bar,
// empty and dimmed while the source is not being recorded.
RowLayout {
    id: root

    required property string label
    required property real level
    required property bool active

    spacing: 6
    opacity: root.active ? 1 : 0.35

    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Layout.preferredWidth: 24
        text: root.label
        textFormat: Text.PlainText
        font: Typography.caption2
        color: ThemeManager.secondaryTextColor
    }
    Item {
        id: bar
        Layout.fillWidth: true
        implicitHeight: 4

        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: SystemColors.quaternaryLabel
        }
        Rectangle {
            objectName: "meterFill"
            height: parent.height
            radius: height / 2
            width: root.active ? RecordingDisplay.levelFill(root.level) * bar.width : 0
            color: SystemColors.green
        }
    }
}
