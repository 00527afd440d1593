pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.App
import Quillora.Ui

// The window's toolbar: opening things on the left, the title in the middle, the
// other pages on the right.
ToolBar {
    id: root

    required property MainWindowController controller
    readonly property bool hasVideo: root.controller.hasOpenVideo
    readonly property ExportMenu exports: root.controller.exportMenu
    readonly property bool compact: root.width < 1120

    background: Rectangle {
        color: ThemeManager.surfaceColor
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: ThemeManager.borderColor
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        spacing: 2

        ToolbarButton {
            objectName: "libraryButton"
            text: "Library"
            compact: root.compact
            symbol: "books.vertical"
            onClicked: root.controller.showLibrary = true
        }
        ToolbarButton {
            objectName: "openVideoButton"
            text: "Open Video"
            compact: root.compact
            symbol: "folder"
            onClicked: root.controller.openVideoFilePanel()
        }
        ToolbarButton {
            objectName: "youtubeButton"
            text: "YouTube"
            compact: root.compact
            symbol: "play.rectangle"
            onClicked: root.controller.showYouTubeInput = !root.controller.showYouTubeInput
        }
        // Waits for the meeting-session window.
        ToolbarButton {
            objectName: "recordSessionButton"
            text: "Record Session"
            compact: root.compact
            symbol: "record.circle"
            tooltip: "Session Mode — watch, note and record a Zoom/Teams/Meet session"
            enabled: root.controller.canRecordSession
            onClicked: root.controller.openSessionWindow()
        }
        ToolbarButton {
            objectName: "closeVideoButton"
            text: "Close Video"
            compact: root.compact
            symbol: "xmark.circle"
            tooltip: "Close video and return to home"
            visible: root.hasVideo
            onClicked: root.controller.closeVideoAction()
        }

        Label {
            id: title
            objectName: "windowTitle"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            horizontalAlignment: Text.AlignHCenter
            text: root.controller.displayTitle
            textFormat: Text.PlainText
            font.pixelSize: Typography.title3.pixelSize
            font.weight: Font.DemiBold
            color: ThemeManager.primaryTextColor
            elide: Text.ElideMiddle
            maximumLineCount: 1

            HoverHandler {
                id: titleHover
            }
            ToolTip.visible: titleHover.hovered
            ToolTip.delay: 600
            ToolTip.text: root.controller.fullTitle
        }

        ToolbarButton {
            objectName: "searchButton"
            text: "Search"
            compact: root.compact
            symbol: "magnifyingglass"
            onClicked: root.controller.showSearch = true
        }
        ToolbarButton {
            id: exportButton
            objectName: "exportButton"
            text: "Export"
            compact: root.compact
            symbol: "square.and.arrow.up"
            enabled: root.exports.isEnabled
            onClicked: exportMenu.popup(exportButton, 0, exportButton.height)

            ExportMenuEntries {
                id: exportMenu
                objectName: "exportMenu"
                exports: root.exports
            }
        }
        ToolbarButton {
            objectName: "synthesisButton"
            text: "Synthesis"
            compact: root.compact
            symbol: "arrow.triangle.merge"
            tooltip: "Cross-video synthesis"
            onClicked: root.controller.showSynthesis = true
        }
        ToolbarButton {
            objectName: "graphButton"
            text: "Graph"
            compact: root.compact
            symbol: "point.3.connected.trianglepath.dotted"
            tooltip: "Knowledge graph"
            onClicked: root.controller.showGraph = true
        }
        ToolbarButton {
            objectName: "liveButton"
            text: "Live"
            compact: root.compact
            symbol: "antenna.radiowaves.left.and.right"
            tooltip: "Live Monitor — watch up to five live streams"
            onClicked: root.controller.showLiveMonitor = true
        }
        ToolbarButton {
            objectName: "settingsButton"
            text: "Settings"
            compact: root.compact
            symbol: "gearshape"
            tooltip: "Settings — themes, AI providers, API keys"
            onClicked: root.controller.showSettings = true
        }
    }

    Shortcut {
        sequence: "Ctrl+F"
        context: Qt.WindowShortcut
        onActivated: root.controller.showSearch = true
    }
}
