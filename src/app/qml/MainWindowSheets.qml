// No `pragma ComponentBehavior: Bound`: Qt 6.4 then refuses to make the library
// page's inline component from the Loader inside the sheet.
import QtQuick
import QtQuick.Controls
import Quillora.App
import Quillora.Export
import Quillora.GraphPages
import Quillora.Library
import Quillora.Live
import Quillora.Player
import Quillora.SettingsWindow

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
        // Made afresh at every opening, so its fields start from what is stored. The
        // Loader owns the page: a closed page goes with the next turn of the event loop,
        // or with the window if that goes first, never living on to animate without it.
        contentItem: Loader {
            active: settings.visible
            sourceComponent: SettingsView {
                objectName: "settingsView"
                onDismissRequested: settings.close()
            }
        }
    }

    SheetPopup {
        id: synthesis
        objectName: "synthesisSheet"
        presented: root.controller.showSynthesis
        onDismissed: root.controller.showSynthesis = false
        // The page's ideal size, as far as the window allows.
        width: Math.min(parent ? parent.width - 40 : 900, 900)
        height: Math.min(parent ? parent.height - 40 : 700, 700)
        // A fresh page and model, with no clusters and no document, at each opening.
        contentItem: Item {
            Repeater {
                model: synthesis.visible ? 1 : 0
                SynthesisView {
                    anchors.fill: parent
                    model: SynthesisPageModel {}
                    onDismissRequested: synthesis.close()
                }
            }
        }
    }

    SheetPopup {
        id: graph
        objectName: "graphSheet"
        presented: root.controller.showGraph
        onDismissed: root.controller.showGraph = false
        // The page's ideal size, as far as the window allows.
        width: Math.min(parent ? parent.width - 40 : 1200, 1200)
        height: Math.min(parent ? parent.height - 40 : 800, 800)
        // A fresh page and model, reading the open video's scope, at each opening.
        contentItem: Item {
            Repeater {
                model: graph.visible ? 1 : 0
                GraphView {
                    anchors.fill: parent
                    model: GraphPageModel { player: root.controller.viewModel }
                    onDismissRequested: graph.close()
                }
            }
        }
    }

    // The live monitor is too large for a sheet: an ordinary window of its own, beside
    // the main window rather than over it, made with a new monitor while the flag is
    // set and destroyed with it once it has closed (its streams stopped by then).
    // NOTE: an Instantiator, not a Loader: a Loader makes the window it loads transient
    // for its own, which keeps it above the main window and its Settings.
    Instantiator {
        objectName: "liveMonitorWindows"
        active: root.controller.showLiveMonitor
        delegate: LiveMonitorWindow {
            monitor: LiveMonitorService {}
            visible: true
            onQuitRequested: root.controller.app.requestQuit()
            // Later: the window is still handling its own close. A close it refused
            // leaves it shown.
            onVisibleChanged: if (!visible) Qt.callLater(() => { root.controller.showLiveMonitor = false })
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
