pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Player
import Quillora.Ui

// The paste sheet, always dark: paste a transcript, see how many segments it makes
// (dimmed until the changed text is counted), and import them as the open video's transcript. A refused import keeps the sheet
// and its text open with one line saying so.
Rectangle {
    id: root

    required property PlayerViewModel viewModel
    signal dismissed()

    readonly property color primaryText: "white"
    readonly property color secondaryText: Qt.rgba(1, 1, 1, 0.6)
    readonly property color tertiaryText: Qt.rgba(1, 1, 1, 0.4)

    implicitWidth: 500
    implicitHeight: 450
    color: "#1e1e1e"
    palette.window: "#1e1e1e"
    palette.windowText: root.primaryText
    palette.base: "#2a2a2a"
    palette.text: root.primaryText
    palette.button: "#3a3a3a"
    palette.buttonText: root.primaryText
    palette.highlight: SystemColors.accent
    palette.highlightedText: "white"

    PasteTranscriptController {
        id: controller
        objectName: "pasteController"
        viewModel: root.viewModel
        onDismissRequested: root.dismissed()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: "Paste Transcript"
                textFormat: Text.PlainText
                font.pixelSize: Typography.title3.pixelSize
                font.bold: true
                color: root.primaryText
            }
            Item { Layout.fillWidth: true }
            ToolButton {
                objectName: "closeButton"
                flat: true
                contentItem: Icon {
                    name: "xmark.circle.fill"
                    size: Typography.title3.pixelSize
                    color: root.secondaryText
                }
                onClicked: root.dismissed()
            }
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Qt.rgba(1, 1, 1, 0.1) }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 8
            spacing: 8
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: "Paste a transcript from YouTube or any source:"
                textFormat: Text.PlainText
                font: Typography.caption
                color: root.secondaryText
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: "Supported formats:"
                textFormat: Text.PlainText
                font.pixelSize: Typography.caption.pixelSize
                font.bold: true
                color: root.secondaryText
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: "\u2022 YouTube format: timestamps like 0:42 followed by text"
                textFormat: Text.PlainText
                font: Typography.caption
                color: root.tertiaryText
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: "\u2022 Plain text: will be split into segments"
                textFormat: Text.PlainText
                font: Typography.caption
                color: root.tertiaryText
            }
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 200
            Layout.margins: 8
            TextArea {
                id: editor
                objectName: "pasteEditor"
                textFormat: TextEdit.PlainText
                font: Typography.body
                wrapMode: TextEdit.Wrap
                text: controller.pastedText
                onTextChanged: controller.pastedText = editor.text
                background: Rectangle { color: "#2a2a2a"; radius: 4 }
                focus: true
            }
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Qt.rgba(1, 1, 1, 0.1) }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            ColumnLayout {
                spacing: 2
                Text {
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    objectName: "segmentCount"
                    text: controller.countText
                    textFormat: Text.PlainText
                    font: Typography.caption
                    color: controller.isCounting ? root.tertiaryText : root.secondaryText
                }
                Text {
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    objectName: "importError"
                    visible: controller.errorText.length > 0
                    text: controller.errorText
                    textFormat: Text.PlainText
                    font: Typography.caption
                    color: SystemColors.red
                }
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "cancelButton"
                text: "Cancel"
                onClicked: root.dismissed()
            }
            Button {
                objectName: "importButton"
                text: "Import"
                highlighted: true
                enabled: controller.canImport
                onClicked: controller.importPastedTranscript()
            }
        }
    }
}
