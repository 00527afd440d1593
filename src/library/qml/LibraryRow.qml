pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Library
import Quillora.Ui

// One video of the list: its kind, its title without the video extension, the
// length and how much has been watched, and when it was last opened. The video
// open in the player is marked.
Item {
    id: root

    required property string filePath
    required property string title
    required property real durationSeconds
    required property real lastPositionSeconds
    required property real openedAt
    property bool isActive: false

    readonly property string durationText: LibraryRowFormat.durationText(durationSeconds)
    readonly property real progress: LibraryRowFormat.progress(lastPositionSeconds, durationSeconds)

    implicitHeight: row.implicitHeight + 8

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.topMargin: 4
        anchors.bottomMargin: 4
        spacing: 12

        Icon {
            objectName: "kindIcon"
            Layout.preferredWidth: 32
            name: root.filePath.startsWith("youtube:") ? "play.rectangle.fill" : "film"
            size: Typography.title3.pixelSize
            color: root.isActive ? ThemeManager.accentColor : ThemeManager.secondaryTextColor
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "rowTitle"
                Layout.fillWidth: true
                text: LibraryRowFormat.displayTitle(root.title)
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                font.family: Typography.body.family
                font.pixelSize: Typography.body.pixelSize
                font.weight: root.isActive ? Font.DemiBold : Font.Normal
                color: ThemeManager.primaryTextColor
            }
            RowLayout {
                spacing: 8
                Label {
                    objectName: "lengthLabel"
                    visible: root.durationText !== ""
                    text: root.durationText
                    textFormat: Text.PlainText
                    font: Typography.caption
                    color: ThemeManager.secondaryTextColor
                }
                ProgressBar {
                    id: watchedBar
                    objectName: "watchedBar"
                    visible: root.progress >= 0
                    Layout.preferredWidth: 60
                    implicitHeight: 4
                    from: 0
                    to: 1
                    value: Math.max(root.progress, 0)
                    background: Rectangle { radius: 2; color: SystemColors.tertiaryFill }
                    contentItem: Item {
                        Rectangle {
                            width: watchedBar.visualPosition * parent.width
                            height: parent.height
                            radius: 2
                            color: ThemeManager.accentColor
                        }
                    }
                }
                Label {
                    objectName: "openedLabel"
                    text: LibraryRowFormat.openedText(root.openedAt)
                    textFormat: Text.PlainText
                    font: Typography.caption
                    color: SystemColors.tertiaryLabel
                }
            }
        }
        Icon {
            objectName: "activeMark"
            visible: root.isActive
            name: "speaker.wave.2.fill"
            size: Typography.caption.pixelSize
            color: ThemeManager.accentColor
        }
    }
}
