pragma ComponentBehavior: Bound
import QtQuick
import Quillora.App
import Quillora.Player

// The main window's Ctrl shortcuts that the controls bar's tooltips name: skipping
// 10 s and moving through the playlist. They act only with a video open; a focused
// text field keeps these keys for moving and selecting by word.
Item {
    id: root

    required property MainWindowController controller

    ControlsBarPresenter {
        id: commands
        viewModel: root.controller.viewModel
    }

    Shortcut {
        sequences: ["Ctrl+Left"]
        context: Qt.WindowShortcut
        enabled: root.controller.hasOpenVideo
        onActivated: commands.skip(-10)
    }
    Shortcut {
        sequences: ["Ctrl+Right"]
        context: Qt.WindowShortcut
        enabled: root.controller.hasOpenVideo
        onActivated: commands.skip(10)
    }
    Shortcut {
        sequences: ["Ctrl+Shift+Left"]
        context: Qt.WindowShortcut
        enabled: root.controller.hasOpenVideo
        onActivated: commands.previousVideo()
    }
    Shortcut {
        sequences: ["Ctrl+Shift+Right"]
        context: Qt.WindowShortcut
        enabled: root.controller.hasOpenVideo
        onActivated: commands.nextVideo()
    }
}
