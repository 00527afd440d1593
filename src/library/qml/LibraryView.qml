pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Library
import Quillora.Ui

// The library page: the sidebar of fixed lists and playlists on the left, the
// selection's header and videos on the right. Its model is made afresh for every
// opening and loads when the page is built.
Pane {
    id: root

    required property LibraryModel model
    // The object that announces a changed library with quilloraLibraryDidChange().
    property QtObject libraryEvents: null

    // The close button, or a video handed to the player; the sheet that holds the page closes it.
    signal dismissRequested()

    implicitWidth: 800
    implicitHeight: 520
    width: Math.max(implicitWidth, 650)
    height: Math.max(implicitHeight, 450)
    padding: 0
    background: Rectangle { color: ThemeManager.backgroundColor }

    Connections {
        target: root.model
        function onDismissRequested() { root.dismissRequested() }
    }
    Connections {
        target: root.libraryEvents
        ignoreUnknownSignals: true
        function onQuilloraLibraryDidChange() { root.model.loadLibrary() }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        LibrarySidebar {
            Layout.preferredWidth: 180
            Layout.fillHeight: true
            model: root.model
            onDismissRequested: root.dismissRequested()
        }
        Rectangle {
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            color: SystemColors.separator
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            LibraryHeader {
                Layout.fillWidth: true
                model: root.model
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: SystemColors.separator
            }
            LibraryVideoList {
                objectName: "videoList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                library: root.model
            }
        }
    }

    RenamePlaylistSheet {
        model: root.model
    }
    NewPlaylistSheet {
        model: root.model
    }
    PlaylistImportSheet {
        model: root.model
    }
    PlaylistImportAlert {
        model: root.model
    }

    Component.onCompleted: root.model.loadLibrary()
}
