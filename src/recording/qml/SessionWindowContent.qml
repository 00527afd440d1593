pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Recording
import Quillora.Ui

// What the session window shows of its session.
Item {
    id: root

    required property SessionModel model
    required property SessionRecorder recorder

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 12

        Label {
            objectName: "sessionHeading"
            Layout.alignment: Qt.AlignHCenter
            text: "New Session"
            textFormat: Text.PlainText
            font: Typography.title
            color: ThemeManager.primaryTextColor
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: root.model.platform
            textFormat: Text.PlainText
            font: Typography.body
            color: ThemeManager.secondaryTextColor
        }
    }
}
