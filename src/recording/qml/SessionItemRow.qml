pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quillora.Recording
import Quillora.Ui

// One timed item of the live page's notes: its time, then the note, the screenshot
// or the key moment.
Item {
    id: root

    required property int index
    required property string timeText
    required property string kind
    required property string text
    required property var image

    implicitHeight: row.implicitHeight + 12

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 6
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 8

        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Layout.preferredWidth: 44
            Layout.alignment: Qt.AlignTop
            text: root.timeText
            textFormat: Text.PlainText
            font: Typography.monospaced(Typography.caption)
            color: ThemeManager.secondaryTextColor
        }
        SelectableText {
            objectName: "noteText"
            Layout.fillWidth: true
            visible: root.kind === "note"
            text: root.text
            font: Typography.body
            color: ThemeManager.primaryTextColor
        }
        // The screenshot fitted to the row's width, at most 110 high, keeping its shape.
        Item {
            id: shot
            Layout.fillWidth: true
            visible: root.kind === "capture"
            readonly property real aspect: root.kind === "capture" ? RecordingDisplay.imageAspect(root.image) : 0
            implicitHeight: Math.min(110, shot.width * shot.aspect)

            Rectangle {
                width: shot.aspect > 0 ? Math.min(shot.width, shot.height / shot.aspect) : 0
                height: shot.height
                radius: 4
                clip: true
                color: "black"

                MirrorView {
                    anchors.fill: parent
                    surface: root.image
                }
            }
        }
        SymbolLabel {
            Layout.fillWidth: true
            visible: root.kind === "mark"
            symbol: "star.fill"
            text: "Key moment"
            font: Typography.body
            color: SystemColors.yellow
        }
    }
}
