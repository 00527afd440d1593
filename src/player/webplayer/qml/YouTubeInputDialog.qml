pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Player
import Quillora.Ui

// The content of the open-video-service sheet: paste a video address, a bare id or
// a playlist address; Return opens or imports, Escape cancels. The window presents
// it while `model.showYouTubeInput` is true.
FocusScope {
    id: root

    required property YouTubeInputDialogModel model

    focus: true
    implicitWidth: 450
    implicitHeight: content.implicitHeight + 48

    Keys.onEscapePressed: root.model.cancel()

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            Label {
                text: "Open YouTube"
                textFormat: Text.PlainText
                font.pixelSize: Typography.title3.pixelSize
                font.bold: true
            }
            Item { Layout.fillWidth: true }
            ToolButton {
                objectName: "closeButton"
                flat: true
                contentItem: Icon {
                    name: "xmark.circle.fill"
                    size: 20
                    color: SystemColors.secondaryLabel
                }
                onClicked: root.model.cancel()
            }
        }

        TextField {
            id: field
            objectName: "input"
            Layout.fillWidth: true
            focus: true
            placeholderText: "Paste video or playlist URL..."
            text: root.model.youtubeURLInput
            onTextEdited: root.model.youtubeURLInput = field.text
            onAccepted: root.model.submitYouTubeInput()

            // Typing breaks the text binding; the model's own changes still arrive.
            Connections {
                target: root.model
                function onYoutubeURLInputChanged() {
                    if (field.text !== root.model.youtubeURLInput)
                        field.text = root.model.youtubeURLInput;
                }
            }
        }

        RowLayout {
            objectName: "playlistDetected"
            visible: root.model.isPlaylistInput
            spacing: 6
            Icon {
                name: "music.note.list"
                size: 14
                color: SystemColors.accent
            }
            Label {
                text: "Playlist detected — will import all videos"
                textFormat: Text.PlainText
                font: Typography.caption
                color: ThemeManager.accentTextColor
            }
        }

        RowLayout {
            objectName: "importing"
            visible: root.model.isImportingPlaylist
            spacing: 8
            BusyIndicator {
                running: root.model.isImportingPlaylist
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
            }
            Label {
                text: "Importing playlist..."
                textFormat: Text.PlainText
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Button {
                objectName: "cancelButton"
                text: "Cancel"
                onClicked: root.model.cancel()
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "defaultButton"
                text: root.model.isPlaylistInput ? "Import Playlist" : "Open"
                highlighted: true
                enabled: root.model.isYouTubeInputValid && !root.model.isImportingPlaylist
                onClicked: root.model.submitYouTubeInput()
            }
        }
    }
}
