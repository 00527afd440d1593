pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Library
import Quillora.Ui

// The library's fixed lists, the playlists and the small toolbar below them.
Rectangle {
    id: root

    required property LibraryModel model
    signal dismissRequested()

    color: ThemeManager.surfaceColor

    component ToolbarButton: ToolButton {
        id: toolButton
        required property string symbol
        required property string tip
        flat: true
        implicitWidth: 26
        implicitHeight: 24
        padding: 0
        contentItem: Icon { name: toolButton.symbol; size: 16; color: ThemeManager.primaryTextColor }
        ToolTip.visible: hovered
        ToolTip.delay: 500
        ToolTip.text: tip
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 10
            Layout.bottomMargin: 10
            Label {
                text: "Library"
                textFormat: Text.PlainText
                font: Typography.headline
                color: ThemeManager.primaryTextColor
            }
            Item { Layout.fillWidth: true }
            ToolButton {
                objectName: "closeButton"
                flat: true
                padding: 0
                implicitWidth: 22
                implicitHeight: 22
                background: null
                contentItem: Icon { name: "xmark.circle.fill"; size: 18; color: ThemeManager.secondaryTextColor }
                onClicked: root.dismissRequested()
            }
        }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: SystemColors.separator }

        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentHeight: entries.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: entries
                width: parent.width
                topPadding: 6
                bottomPadding: 6

                SidebarRow {
                    objectName: "allVideosRow"
                    width: entries.width
                    text: "All Videos"
                    symbol: "film"
                    badge: String(root.model.allVideosCount)
                    selected: root.model.selectedPlaylistId === ""
                    onClicked: root.model.selectedPlaylistId = ""
                }
                SidebarRow {
                    objectName: "recentRow"
                    width: entries.width
                    text: "Recent"
                    symbol: "clock"
                    selected: root.model.selectedPlaylistId === "__recent"
                    onClicked: root.model.selectedPlaylistId = "__recent"
                }
                Label {
                    leftPadding: 12
                    topPadding: 12
                    bottomPadding: 4
                    text: "Playlists"
                    textFormat: Text.PlainText
                    font: Typography.caption
                    color: ThemeManager.secondaryTextColor
                }
                Repeater {
                    objectName: "playlistRows"
                    model: root.model.playlists
                    PlaylistRow {
                        width: entries.width
                        library: root.model
                    }
                }
            }
        }

        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: SystemColors.separator }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 8
            spacing: 8
            ToolbarButton {
                objectName: "newPlaylistButton"
                symbol: "plus"
                tip: "New Playlist"
                onClicked: root.model.showNewPlaylist = true
            }
            ToolbarButton {
                objectName: "importPlaylistButton"
                symbol: "play.rectangle"
                tip: "Import YouTube Playlist"
                onClicked: root.model.showYTImport = true
            }
            ToolbarButton {
                objectName: "openPackButton"
                symbol: "square.and.arrow.down"
                tip: "Open Quillora Pack…"
                onClicked: root.model.requestPackOpen()
            }
            Item { Layout.fillWidth: true }
        }
    }
}
