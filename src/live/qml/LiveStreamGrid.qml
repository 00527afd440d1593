pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillora.Live

// Every running stream as a tile, in the order they were added: as many columns of
// at least 420 as fit, 12 apart, scrolling down when they do not all fit.
Flickable {
    id: root

    required property LiveMonitorService monitor
    required property LivePageModel page

    readonly property int columns: Math.max(1, Math.floor((root.width - 24 + 12) / (420 + 12)))
    readonly property real tileWidth: (root.width - 24 - (root.columns - 1) * 12) / root.columns

    clip: true
    contentWidth: width
    contentHeight: tiles.height + 24
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    Grid {
        id: tiles
        x: 12
        y: 12
        columns: root.columns
        columnSpacing: 12
        rowSpacing: 12

        Repeater {
            model: root.monitor ? root.monitor.activeSessions : null
            delegate: LiveTabTile {
                id: tile
                objectName: "gridTile_" + tile.sessionId
                width: root.tileWidth
                isPinned: root.monitor.pinnedAudioTabId === tile.sessionId
                onStop: root.page.stopStream(tile.sessionId)
                onPinAudio: root.page.togglePinnedAudio(tile.sessionId)
                onCaptureQuote: root.page.captureQuote(tile.sessionId)
                onCaptureFrame: root.page.captureFrame(tile.sessionId)
                onToggleFocus: root.page.focusStream(tile.sessionId)
            }
        }
    }
}
