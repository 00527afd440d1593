pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// The settings page. Its sections (appearance, transcription, AI providers,
// storage) come with the settings work; until then it says so.
Item {
    id: root

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 12

        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "gearshape"
            size: 48
            color: SystemColors.secondaryLabel
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Settings"
            textFormat: Text.PlainText
            font: Typography.title
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Appearance, transcription, AI providers and storage will be set here."
            textFormat: Text.PlainText
            color: SystemColors.secondaryLabel
        }
    }
}
