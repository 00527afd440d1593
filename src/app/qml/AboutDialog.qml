pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// "About Quillora": the name, the version and what it is for.
Dialog {
    id: root

    anchors.centerIn: parent
    modal: true
    title: "About Quillora"
    standardButtons: Dialog.Ok

    ColumnLayout {
        spacing: 8

        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "play.rectangle.on.rectangle"
            size: 48
            color: ThemeManager.accentColor
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Quillora " + Qt.application.version
            textFormat: Text.PlainText
            font: Typography.title2
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            horizontalAlignment: Text.AlignHCenter
            text: "Watch videos. Take timestamp-anchored notes.\nGenerate AI-powered research briefs."
            textFormat: Text.PlainText
            color: SystemColors.secondaryLabel
        }
    }
}
