// No `pragma ComponentBehavior: Bound`: Qt 6.4 then refuses to make the library
// page's inline component from the Loader inside the sheet.
import QtQuick
import QtQuick.Controls
import Quillora.App
import Quillora.Export
import Quillora.Library
import Quillora.Live
import Quillora.Player

// The pages the main window presents over itself, each while its flag is set; a
// dismissed page clears its flag. The pages of other areas take their place here,
// one line each.
Item {
    id: root

    required property MainWindowController controller

    SheetPopup {
        id: library
        objectName: "librarySheet"
        presented: root.controller.showLibrary
        onDismissed: root.controller.showLibrary = false
        width: Math.min(parent ? parent.width - 40 : 800, 800)
        // A fresh page and model at each opening; the pack commands serve its pack entries.
        contentItem: Loader {
            active: library.presented
            sourceComponent: LibraryView {
                id: libraryPage
                model: LibraryModel { player: root.controller.viewModel }
                libraryEvents: root.controller.app.events
                onDismissRequested: library.close()
                Component.onCompleted: root.controller.app.packs.serveLibrary(libraryPage.model)

                ExportVideosSheet {
                    selection: root.controller.app.packs.exportSelection
                }
            }
        }
    }

    SheetPopup {
        id: search
        objectName: "searchSheet"
        presented: root.controller.showSearch
        onDismissed: root.controller.showSearch = false
        // Made afresh, with an empty field and no hits, at every opening.
        contentItem: Item {
            Repeater {
                model: search.visible ? 1 : 0
                SearchView {
                    anchors.fill: parent
                    model: SearchModel { player: root.controller.viewModel }
                    onDismissRequested: search.close()
                }
            }
        }
    }

    SheetPopup {
        id: settings
        objectName: "settingsSheet"
        presented: root.controller.showSettings
        onDismissed: root.controller.showSettings = false
        contentItem: SettingsView {}
    }

    SheetPopup {
        id: synthesis
        objectName: "synthesisSheet"
        presented: root.controller.showSynthesis
        onDismissed: root.controller.showSynthesis = false
        contentItem: PlaceholderPage {
            symbol: "arrow.triangle.merge"
            title: "Synthesis"
            message: "Topics that recur across your videos, with what agrees and what is contested, will be here."
            onDone: synthesis.close()
        }
    }

    SheetPopup {
        id: graph
        objectName: "graphSheet"
        presented: root.controller.showGraph
        onDismissed: root.controller.showGraph = false
        contentItem: PlaceholderPage {
            symbol: "point.3.connected.trianglepath.dotted"
            title: "Knowledge Graph"
            message: "The people, books, papers and tools your videos mention, and how they connect, will be here."
            onDone: graph.close()
        }
    }

    // The live monitor is too large for a sheet: a window of its own, made with a new
    // monitor while the flag is set and destroyed with it once it closes, which ends
    // the streams still running.
    Loader {
        objectName: "liveMonitorLoader"
        active: root.controller.showLiveMonitor
        sourceComponent: LiveMonitorWindow {
            transientParent: root.Window.window
            monitor: LiveMonitorService {}
            visible: true
            // Later: the window is still handling its own close.
            onClosing: Qt.callLater(() => { root.controller.showLiveMonitor = false })
        }
    }

    SheetPopup {
        id: youtubeInput
        objectName: "youTubeInputSheet"
        width: 450
        height: implicitHeight
        presented: root.controller.showYouTubeInput
        // However the sheet goes, the dialog cancels, which also empties its field.
        onDismissed: root.controller.youTubeInputDialog.cancel()
        // Opening and importing close the sheet through the model's flag.
        contentItem: YouTubeInputDialog {
            objectName: "youTubeDialogSlot"
            model: root.controller.youTubeInputDialog
        }
    }
}
