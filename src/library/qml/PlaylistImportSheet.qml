pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Library
import Quillora.Ui

// The toolbar's "Import YouTube Playlist": an address or id, then "Cancel" (Escape)
// or "Import" (Return). Only the two buttons and the end of an import close it.
Popup {
    id: root

    required property LibraryModel model

    objectName: "playlistImportSheet"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 400
    modal: true
    padding: 20
    closePolicy: Popup.NoAutoClose

    Connections {
        target: root.model
        function onShowYTImportChanged() {
            if (root.model.showYTImport)
                root.open()
            else
                root.close()
        }
    }
    onOpened: urlField.forceActiveFocus()

    background: Rectangle {
        radius: 10
        color: ThemeManager.elevatedSurfaceColor
        border.color: ThemeManager.borderColor
    }

    contentItem: ColumnLayout {
        spacing: 16
        Keys.onEscapePressed: root.model.cancelPlaylistImport()

        Label {
            text: "Import YouTube Playlist"
            textFormat: Text.PlainText
            font: Typography.headline
            color: ThemeManager.primaryTextColor
        }
        ColumnLayout {
            spacing: 4
            TextField {
                id: urlField
                objectName: "playlistURLField"
                Layout.preferredWidth: 350
                placeholderText: "YouTube playlist URL or ID"
                text: root.model.ytPlaylistURL
                onTextEdited: root.model.ytPlaylistURL = text
                onAccepted: root.model.startPlaylistImport()
                Keys.onEscapePressed: root.model.cancelPlaylistImport()
            }
            Label {
                objectName: "importHint"
                visible: root.model.showImportHint
                text: root.model.importHint
                textFormat: Text.PlainText
                font: Typography.caption
                color: SystemColors.red
            }
        }
        Label {
            text: "Requires a YouTube Data API key configured in Settings"
            textFormat: Text.PlainText
            font: Typography.caption
            color: SystemColors.tertiaryLabel
        }
        RowLayout {
            objectName: "importProgress"
            visible: root.model.isImporting
            spacing: 8
            BusyIndicator {
                running: root.model.isImporting
                implicitWidth: 20
                implicitHeight: 20
            }
            Label {
                text: "Importing..."
                textFormat: Text.PlainText
                font: Typography.caption
                color: ThemeManager.secondaryTextColor
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Button {
                objectName: "cancelImportButton"
                text: "Cancel"
                onClicked: root.model.cancelPlaylistImport()
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "importButton"
                text: "Import"
                highlighted: true
                enabled: root.model.canImport
                onClicked: root.model.startPlaylistImport()
            }
        }
    }
}
