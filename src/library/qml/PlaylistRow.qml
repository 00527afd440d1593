pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillora.Library
import Quillora.Ui

// A playlist in the sidebar, with its context menu of pack export, rename and delete.
SidebarRow {
    id: root

    required property LibraryModel library
    // The row's roles: every field of the playlist record.
    required property var model
    required property int index
    readonly property string playlistId: model.id

    objectName: "playlistRow" + index
    text: model.name
    symbol: library.playlistSymbol(playlistId)
    selected: library.selectedPlaylistId === playlistId
    onClicked: library.selectedPlaylistId = playlistId

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: contextMenu.popup()
    }

    Menu {
        id: contextMenu
        objectName: "playlistMenu"
        MenuItem {
            text: "Export as Quillora Pack…"
            onTriggered: Qt.callLater(() => root.library.requestPlaylistPackExport(root.playlistId))
        }
        MenuSeparator {}
        MenuItem {
            text: "Rename..."
            onTriggered: root.library.beginRename(root.playlistId)
        }
        MenuItem {
            objectName: "deleteItem"
            text: "Delete"
            palette.windowText: SystemColors.red
            palette.text: SystemColors.red
            onTriggered: root.library.deletePlaylist(root.playlistId)
        }
    }
}
