pragma ComponentBehavior: Bound
import QtQuick
import Quillora.Recording
import Quillora.Ui

// One source's peak level as a bar under its choice: red above 0.9, green otherwise,
// empty and dimmed while the source is not being recorded.
Item {
    id: root

    required property real level
    required property bool active

    implicitHeight: 5
    opacity: root.active ? 1 : 0.4

    Rectangle {
        objectName: "levelTrack"
        anchors.fill: parent
        radius: height / 2
        color: SystemColors.quaternaryLabel
    }
    Rectangle {
        objectName: "levelFill"
        height: parent.height
        radius: height / 2
        width: root.active ? RecordingDisplay.levelFill(root.level) * root.width : 0
        color: RecordingDisplay.levelIsLoud(root.level) ? SystemColors.red : SystemColors.green

        // The recorder publishes a level every 0.1 s; the bar moves between them.
        Behavior on width {
            NumberAnimation {
                duration: 100
                easing.type: Easing.Linear
            }
        }
    }
}
