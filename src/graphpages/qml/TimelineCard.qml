pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// One video of the entity's timeline: the video, which opens it, then one row per
// mention, which jumps to its moment.
Rectangle {
    id: root

    required property int index
    required property string title
    required property string symbol
    required property QtObject mentions
    signal openRequested()
    signal jumpRequested(int mention)

    objectName: "timelineCard"
    implicitHeight: rows.implicitHeight + 16
    radius: 6
    color: Qt.rgba(SystemColors.quaternaryFill.r, SystemColors.quaternaryFill.g, SystemColors.quaternaryFill.b,
                   SystemColors.quaternaryFill.a * 0.5)

    ColumnLayout {
        id: rows
        x: 8
        y: 8
        width: root.width - 16
        spacing: 6

        AbstractButton {
            objectName: "openVideoButton"
            Accessible.name: "Open this video"
            Accessible.description: root.title
            Layout.fillWidth: true
            ToolTip.visible: hovered
            ToolTip.text: "Open this video"
            onClicked: root.openRequested()
            contentItem: RowLayout {
                spacing: 6
                Icon { name: root.symbol; size: Typography.caption.pixelSize; color: ThemeManager.accentColor }
                Label {
                    Layout.fillWidth: true
                    text: root.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: Typography.callout.family
                    font.pixelSize: Typography.callout.pixelSize
                    font.bold: true
                    color: ThemeManager.primaryTextColor
                }
                Icon { name: "play.circle"; size: Typography.caption.pixelSize; color: ThemeManager.accentColor }
            }
        }
        Repeater {
            model: root.mentions
            MentionRow {
                Layout.fillWidth: true
                onClicked: root.jumpRequested(index)
            }
        }
    }
}
