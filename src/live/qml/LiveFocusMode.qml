pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillora.Live

// One stream in a tall tile, and under it, while others run, a strip of their
// thumbnails in list order; pressing one puts that stream in focus.
Item {
    id: root

    required property LiveMonitorService monitor
    required property LivePageModel page

    Column {
        anchors.fill: parent
        anchors.topMargin: 12
        spacing: 12

        // A view of its own for each stream put in focus, so nothing of the one before stays.
        Repeater {
            model: root.page.focusedTab ? [root.page.focusedTab] : []
            delegate: LiveTabTile {
                id: tile
                required property LiveTab modelData
                objectName: "focusedTile"
                x: 12
                width: root.width - 24
                tab: tile.modelData
                isFocused: true
                isPinned: root.monitor.pinnedAudioTabId === tile.sessionId
                onStop: root.page.stopFocusedStream(tile.sessionId)
                onPinAudio: root.page.togglePinnedAudio(tile.sessionId)
                onCaptureQuote: root.page.captureQuote(tile.sessionId)
                onCaptureFrame: root.page.captureFrame(tile.sessionId)
                onToggleFocus: root.page.returnToGrid()
            }
        }

        ListView {
            objectName: "thumbnailStrip"
            width: parent.width
            height: 140
            visible: root.page.stripShown
            orientation: ListView.Horizontal
            spacing: 10
            leftMargin: 12
            rightMargin: 12
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: root.page.stripTabs
            delegate: LiveTabThumbnail {
                id: thumbnail
                objectName: "thumbnail_" + thumbnail.sessionId
                isPinned: root.monitor.pinnedAudioTabId === thumbnail.sessionId
                onTap: root.page.focusStream(thumbnail.sessionId)
                onStop: root.page.stopStripStream(thumbnail.sessionId)
                onPinAudio: root.page.togglePinnedAudio(thumbnail.sessionId)
            }
        }
    }
}
