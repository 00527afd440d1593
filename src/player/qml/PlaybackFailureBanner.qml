pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quillora.Ui

// Why the local player cannot play the open file, laid across the picture; hidden
// while nothing failed. It sits on the player's black in every theme and may cover
// a bright last frame, so it keeps its own dark backing with white text.
Rectangle {
    id: root

    required property string text

    visible: root.text !== ""
    implicitHeight: row.implicitHeight + 20
    color: Qt.rgba(0, 0, 0, 0.8)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 10
        spacing: 8

        Icon {
            Layout.alignment: Qt.AlignTop
            name: "exclamationmark.triangle.fill"
            size: Typography.callout.pixelSize + 2
            color: SystemColors.red
        }
        Text {
            objectName: "playbackFailureText"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Layout.fillWidth: true
            text: root.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Qt.font({
                family: Typography.callout.family,
                pixelSize: Typography.callout.pixelSize,
                weight: Font.Medium
            })
            color: "white"
        }
    }
}
