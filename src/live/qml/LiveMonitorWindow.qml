pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillora.Ui
import Quillora.Live

// The live monitor's own window, an ordinary one beside the main window: too large for
// a sheet inside it. Whoever opens it makes it with a new live monitor and destroys
// both when it closes. While streams run it asks before it closes, and stops them
// once the person agrees.
ApplicationWindow {
    id: root

    required property LiveMonitorService monitor
    // The title bar and borders a window manager adds around the window.
    readonly property int frameAllowance: 48
    readonly property int roomWidth: Screen.desktopAvailableWidth
    readonly property int roomHeight: Screen.desktopAvailableHeight - root.frameAllowance

    // Ctrl+Q here: the application decides, as from its menu.
    signal quitRequested

    objectName: "liveMonitorWindow"
    title: "Live Monitor"
    width: Math.min(1400, root.roomWidth)
    height: Math.min(900, root.roomHeight)
    minimumWidth: Math.min(1100, root.roomWidth)
    minimumHeight: Math.min(720, root.roomHeight)
    color: ThemeManager.backgroundColor

    onClosing: close => {
        close.accepted = view.page.mayClose()
    }

    Shortcut {
        sequence: "Ctrl+Q"
        context: Qt.WindowShortcut
        onActivated: root.quitRequested()
    }

    LiveMonitorView {
        id: view
        objectName: "liveMonitorView"
        anchors.fill: parent
        monitor: root.monitor
        onCloseRequested: root.close()
    }

    Connections {
        target: view.page
        function onCloseAccepted() {
            root.close()
        }
        function onCloseQuestionChanged() {
            if (!view.page.closeQuestionShown) {
                closeQuestion.close()
                return
            }
            // Asked from the main window's quit too: the question comes to the front.
            root.show()
            root.raise()
            root.requestActivate()
            closeQuestion.open()
        }
    }

    SheetAlert {
        id: closeQuestion
        objectName: "closeQuestion"
        heading: view.page.closeQuestion
        message: view.page.hasCoverage ? "Closing the Live Monitor stops every stream and ends the coverage."
                                       : "Closing the Live Monitor stops every stream."
        acceptText: "Stop Watching"
        rejectText: "Keep Watching"
        destructive: true
        onAcceptChosen: view.page.stopWatchingAndClose()
        onDismissed: if (view.page.closeQuestionShown) view.page.keepWatching()
    }
}
