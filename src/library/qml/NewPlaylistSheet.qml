pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Library
import Quillora.Ui

// The toolbar's "New Playlist": a name, then "Cancel" (Escape) or "Create" (Return).
Popup {
    id: root

    required property LibraryModel model

    objectName: "newPlaylistSheet"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 320
    modal: true
    padding: 20
    // Only the two buttons close it; Escape is the Cancel button's.
    closePolicy: Popup.NoAutoClose

    Connections {
        target: root.model
        function onShowNewPlaylistChanged() {
            if (root.model.showNewPlaylist)
                root.open()
            else
                root.close()
        }
    }
    onOpened: nameField.forceActiveFocus()

    background: Rectangle {
        radius: 10
        color: ThemeManager.elevatedSurfaceColor
        border.color: ThemeManager.borderColor
    }

    contentItem: ColumnLayout {
        spacing: 16
        Keys.onEscapePressed: root.model.cancelNewPlaylist()

        Label {
            text: "New Playlist"
            textFormat: Text.PlainText
            font: Typography.headline
            color: ThemeManager.primaryTextColor
        }
        TextField {
            id: nameField
            objectName: "newPlaylistField"
            Layout.preferredWidth: 280
            placeholderText: "Playlist name"
            text: root.model.newPlaylistName
            onTextEdited: root.model.newPlaylistName = text
            onAccepted: root.model.createPlaylist()
            Keys.onEscapePressed: root.model.cancelNewPlaylist()
        }
        RowLayout {
            Layout.fillWidth: true
            Button {
                objectName: "cancelNewPlaylistButton"
                text: "Cancel"
                onClicked: root.model.cancelNewPlaylist()
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "createPlaylistButton"
                text: "Create"
                highlighted: true
                enabled: root.model.canCreatePlaylist
                onClicked: root.model.createPlaylist()
            }
        }
    }
}
