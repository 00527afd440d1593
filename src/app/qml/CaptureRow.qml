pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// One capture of the Notes timeline: its "[time]" button over its image.
ColumnLayout {
    id: root
    objectName: "captureRow"

    required property string timeLabel
    required property url imageUrl

    // The time button.
    signal tapped()

    spacing: 4

    Label {
        objectName: "captureTimeButton"
        Layout.topMargin: 2
        Layout.minimumWidth: 50
        text: root.timeLabel
        textFormat: Text.PlainText
        font.family: "monospace"
        font.pixelSize: Typography.caption.pixelSize
        color: ThemeManager.accentColor

        TapHandler {
            onTapped: root.tapped()
        }
        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }

    Image {
        objectName: "captureImage"
        Layout.fillWidth: true
        Layout.preferredHeight: status === Image.Ready ? Math.min(width * sourceSize.height / Math.max(sourceSize.width, 1), 180) : 0
        Layout.bottomMargin: 2
        source: root.imageUrl
        fillMode: Image.PreserveAspectFit
        horizontalAlignment: Image.AlignLeft
        asynchronous: true
    }
}
