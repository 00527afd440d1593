pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Library
import Quillora.Ui

// The videos of the selection, or an invitation to drop files when there are none.
// Either way the whole pane takes dropped media files. A click opens a video; a
// playlist's rows can be dragged into another order.
Item {
    id: root

    required property LibraryModel library

    readonly property string activeVideoId: root.library.player?.currentVideo?.id ?? ""

    ListView {
        id: list
        objectName: "videoRows"
        anchors.fill: parent
        visible: root.library.displayedCount > 0
        clip: true
        model: root.library.displayedVideos
        ScrollBar.vertical: ScrollBar {}

        // Where a dragged row would land: the row it goes before, or the count for the end.
        property int dropRow: -1
        // The menu of the last right click, while it is open.
        property Menu openMenu: null

        delegate: Rectangle {
            id: rowItem
            required property int index
            // The row's roles: every field of the video record.
            required property var model
            readonly property string videoId: model.id

            objectName: "videoRow" + index
            width: ListView.view.width
            implicitHeight: libraryRow.implicitHeight
            color: tap.pressed || rowDrag.active ? SystemColors.quaternaryFill : "transparent"

            LibraryRow {
                id: libraryRow
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                filePath: rowItem.model.filePath
                title: rowItem.model.title
                durationSeconds: rowItem.model.durationSeconds
                lastPositionSeconds: rowItem.model.lastPositionSeconds
                openedAt: rowItem.model.openedAt
                isActive: root.activeVideoId !== "" && root.activeVideoId === rowItem.videoId
            }
            TapHandler {
                id: tap
                onTapped: root.library.openVideo(rowItem.index)
            }
            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: {
                    list.openMenu = menuComponent.createObject(rowItem, {row: rowItem.index, videoId: rowItem.videoId})
                    list.openMenu.popup()
                }
            }
            DragHandler {
                id: rowDrag
                enabled: root.library.isPlaylistSelected
                target: null
                xAxis.enabled: false
                onCentroidChanged: {
                    if (!active)
                        return
                    const y = list.mapFromItem(rowItem, centroid.position).y + list.contentY
                    const over = list.indexAt(10, y)
                    if (over < 0) {
                        list.dropRow = y < 0 ? 0 : list.count
                        return
                    }
                    const overItem = list.itemAtIndex(over)
                    list.dropRow = y - overItem.y > overItem.height / 2 ? over + 1 : over
                }
                onActiveChanged: {
                    if (active) {
                        list.dropRow = rowItem.index
                    } else if (list.dropRow >= 0) {
                        const toRow = list.dropRow
                        list.dropRow = -1
                        root.library.moveVideos([rowItem.index], toRow)
                    }
                }
            }
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                height: 1
                y: parent.height - 1
                color: SystemColors.separator
            }
        }

        // The landing line of a dragged row.
        Rectangle {
            visible: list.dropRow >= 0
            parent: list.contentItem
            x: 8
            width: list.width - 16
            height: 2
            radius: 1
            color: ThemeManager.accentColor
            y: {
                if (list.dropRow < 0)
                    return 0
                const below = list.itemAtIndex(Math.min(list.dropRow, list.count - 1))
                if (!below)
                    return 0
                return list.dropRow >= list.count ? below.y + below.height - 1 : below.y - 1
            }
        }
    }

    Rectangle {
        objectName: "emptyState"
        anchors.fill: parent
        visible: root.library.displayedCount === 0
        color: root.library.isDragOver ? Qt.alpha(ThemeManager.accentColor, 0.1) : "transparent"

        ColumnLayout {
            anchors.centerIn: parent
            spacing: 6
            Icon {
                Layout.alignment: Qt.AlignHCenter
                name: "arrow.down.doc"
                size: 32
                color: SystemColors.tertiaryLabel
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "No videos"
                textFormat: Text.PlainText
                color: SystemColors.tertiaryLabel
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "Drag video files here to add"
                textFormat: Text.PlainText
                font: Typography.caption
                color: SystemColors.tertiaryLabel
            }
        }
    }

    DropArea {
        objectName: "fileDropArea"
        anchors.fill: parent
        onEntered: drag => {
            if (!drag.hasUrls) {
                drag.accepted = false
                return
            }
            root.library.isDragOver = true
        }
        onExited: root.library.isDragOver = false
        onDropped: drop => {
            root.library.isDragOver = false
            root.library.addDroppedFiles(drop.urls)
            drop.accept(Qt.CopyAction)
        }
    }

    Component {
        id: menuComponent
        VideoContextMenu {
            library: root.library
        }
    }
}
