pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillora.Ui

// One capture of the strip: its thumbnail read from disk, its time, and the
// "function" symbol when it is annotated. A click seeks; the context menu seeks or
// deletes.
Item {
    id: root

    required property string captureId
    required property double timestampSeconds
    required property string timeLabel
    required property string seekText
    required property url imageUrl
    required property bool isCurrent
    required property bool isAnnotated

    signal seekRequested(double seconds)
    signal deleteRequested(string id)

    implicitWidth: 120
    objectName: "captureCell"

    Column {
        // Top-aligned, so thumbnails line up whether or not a cell has the symbol below.
        anchors.top: parent.top
        anchors.topMargin: 6
        width: parent.width
        spacing: 4

        Item {
            width: 120
            height: 68
            anchors.horizontalCenter: parent.horizontalCenter
            // Only a picture that loads is shown, with its delete button.
            visible: thumbnail.status === Image.Ready

            Image {
                id: thumbnail
                objectName: "thumbnail"
                anchors.fill: parent
                source: root.imageUrl
                // Read from the file at each draw: an edited capture shows its new picture.
                cache: false
                asynchronous: false
                fillMode: Image.PreserveAspectCrop
                sourceSize.width: 240
            }
            Rectangle {
                objectName: "currentBorder"
                anchors.fill: parent
                radius: 4
                color: "transparent"
                border.width: 2
                border.color: root.isCurrent ? SystemColors.accent : "transparent"
            }
            AbstractButton {
                objectName: "deleteButton"
                anchors.top: parent.top
                anchors.right: parent.right
                padding: 2
                onClicked: root.deleteRequested(root.captureId)
                contentItem: Item {
                    implicitWidth: mark.implicitWidth
                    implicitHeight: mark.implicitHeight
                    Icon {
                        anchors.centerIn: parent
                        name: "xmark.circle.fill"
                        size: Typography.caption.pixelSize + 2
                        color: Qt.rgba(0, 0, 0, 0.33)
                    }
                    Icon {
                        id: mark
                        anchors.centerIn: parent
                        name: "xmark.circle.fill"
                        size: Typography.caption.pixelSize
                        color: "white"
                    }
                }
            }
        }

        Label {
            objectName: "timeLabel"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.timeLabel
            textFormat: Text.PlainText
            font: Typography.monospaced(Typography.caption2)
            color: root.isCurrent ? SystemColors.accent : SystemColors.secondaryLabel
        }

        Icon {
            objectName: "annotationMark"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.isAnnotated
            name: "function"
            size: Typography.caption2.pixelSize
            color: SystemColors.orange
        }
    }

    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: root.seekRequested(root.timestampSeconds)
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: contextMenu.popup()
    }

    Menu {
        id: contextMenu
        objectName: "contextMenu"
        MenuItem {
            objectName: "seekItem"
            text: root.seekText
            onTriggered: root.seekRequested(root.timestampSeconds)
        }
        MenuSeparator {}
        MenuItem {
            objectName: "deleteItem"
            text: qsTr("Delete")
            palette.windowText: SystemColors.red
            palette.buttonText: SystemColors.red
            onTriggered: root.deleteRequested(root.captureId)
        }
    }
}
