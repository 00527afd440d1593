pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui
import Quillora.Live

// One frame capture's card: the picture, read from its file each time the card is
// drawn (a placeholder when it cannot be read), the stream's title and the capture's
// time, and buttons to show the file or delete the capture.
Rectangle {
    id: root

    required property url imageUrl
    required property string streamTitle
    required property string timeLabel

    signal reveal
    signal deleteRequested
    // The picture could not be read; the placeholder shows instead.
    signal imageUnreadable

    implicitHeight: column.implicitHeight + 16
    radius: 6
    color: Qt.alpha(ThemeManager.secondaryTextColor, 0.08)

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 8
        spacing: 6

        Rectangle {
            objectName: "picture"
            Layout.fillWidth: true
            Layout.preferredHeight: image.status === Image.Ready && image.implicitWidth > 0
                                    ? width * image.implicitHeight / image.implicitWidth : 140
            radius: 4
            color: image.status === Image.Ready ? "black" : Qt.alpha(ThemeManager.secondaryTextColor, 0.2)

            Image {
                id: image
                objectName: "captureImage"
                anchors.fill: parent
                source: root.imageUrl
                cache: false
                asynchronous: false
                fillMode: Image.PreserveAspectFit
                onStatusChanged: if (status === Image.Error) root.imageUnreadable()
            }
            Icon {
                objectName: "photoPlaceholder"
                anchors.centerIn: parent
                visible: image.status !== Image.Ready
                name: "photo"
                size: 28
                color: SystemColors.tertiaryLabel
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "captureStreamTitle"
                    Layout.fillWidth: true
                    text: root.streamTitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: Typography.caption.family
                    font.pixelSize: Typography.caption.pixelSize
                    font.bold: true
                    color: ThemeManager.primaryTextColor
                }
                Label {
                    objectName: "captureTime"
                    text: root.timeLabel
                    textFormat: Text.PlainText
                    font: Typography.monospaced(Typography.caption2)
                    color: ThemeManager.secondaryTextColor
                }
            }
            LiveIconButton {
                objectName: "revealCaptureButton"
                symbol: "folder"
                tooltip: "Show in File Manager"
                onClicked: root.reveal()
            }
            LiveIconButton {
                objectName: "deleteCaptureButton"
                symbol: "trash"
                symbolColor: Qt.alpha(SystemColors.red, 0.7)
                tooltip: "Delete capture"
                onClicked: root.deleteRequested()
            }
        }
    }
}
