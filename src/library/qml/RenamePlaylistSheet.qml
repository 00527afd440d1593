pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Library
import Quillora.Ui

// "Rename..." of a playlist's menu: the new-playlist form, filled with the name.
Popup {
    id: root

    required property LibraryModel model

    objectName: "renameSheet"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 320
    modal: true
    padding: 20
    closePolicy: Popup.CloseOnEscape

    Connections {
        target: root.model
        function onShowRenamePlaylistChanged() {
            if (root.model.showRenamePlaylist)
                root.open()
            else
                root.close()
        }
    }
    onOpened: nameField.forceActiveFocus()
    onClosed: root.model.showRenamePlaylist = false

    background: Rectangle {
        radius: 10
        color: ThemeManager.elevatedSurfaceColor
        border.color: ThemeManager.borderColor
    }

    contentItem: ColumnLayout {
        spacing: 16
        Label {
            text: "Rename Playlist"
            textFormat: Text.PlainText
            font: Typography.headline
            color: ThemeManager.primaryTextColor
        }
        TextField {
            id: nameField
            objectName: "renameField"
            Layout.fillWidth: true
            placeholderText: "Playlist name"
            text: root.model.renamePlaylistName
            onTextEdited: root.model.renamePlaylistName = text
            onAccepted: root.model.commitRename()
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            Button {
                text: "Cancel"
                onClicked: root.close()
            }
            Button {
                objectName: "renameButton"
                text: "Rename"
                highlighted: true
                enabled: root.model.canRename
                onClicked: root.model.commitRename()
            }
        }
    }
}
