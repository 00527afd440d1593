pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillora.Library
import Quillora.Ui

// A video's menu, made for one opening: the pack export, then the playlist entries
// that apply to the library as it is now.
Menu {
    id: root

    required property LibraryModel library
    required property int row
    required property string videoId

    objectName: "videoMenu"

    MenuItem {
        objectName: "exportVideoItem"
        text: "Export as Quillora Pack…"
        onTriggered: Qt.callLater(() => root.library.requestVideoPackExport(root.row))
    }
    MenuSeparator {}
    Menu {
        id: addMenu
        objectName: "addToPlaylistMenu"
        title: "Add to Playlist"
        Instantiator {
            model: root.library.playlists
            delegate: MenuItem {
                id: playlistEntry
                // The entry's roles: every field of the playlist record.
                required property var model
                text: model.name
                onTriggered: root.library.addVideoToPlaylist(playlistEntry.model.id, root.videoId)
            }
            onObjectAdded: (index, object) => addMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => addMenu.removeItem(object)
        }
    }
    MenuItem {
        id: removeItem
        objectName: "removeFromPlaylistItem"
        text: "Remove from Playlist"
        palette.windowText: SystemColors.red
        palette.text: SystemColors.red
        onTriggered: root.library.removeVideoFromPlaylist(root.videoId)
    }

    Component.onCompleted: {
        if (!root.library.hasPlaylists)
            root.removeMenu(addMenu)
        if (!root.library.isPlaylistSelected)
            root.removeItem(removeItem)
    }
    onClosed: root.destroy()
}
