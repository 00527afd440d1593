pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillora.App

// The standard Edit menu. Each item acts on whatever has keyboard focus; a focused
// text field keeps its own keys, so these shortcuts never take a key from it.
FittedMenu {
    id: root

    title: "Edit"
    delegate: ShortcutMenuItem {}
    onAboutToShow: EditCommands.noteFocusBeforeMenu()
    onClosed: EditCommands.restoreFocusAfterMenu()

    function perform(command: int) {
        EditCommands.performOnFocus(command)
    }

    Action {
        text: "Undo"
        shortcut: "Ctrl+Z"
        onTriggered: root.perform(EditCommands.Undo)
    }
    Action {
        text: "Redo"
        shortcut: "Ctrl+Shift+Z"
        onTriggered: root.perform(EditCommands.Redo)
    }
    MenuSeparator {}
    Action {
        text: "Cut"
        shortcut: "Ctrl+X"
        onTriggered: root.perform(EditCommands.Cut)
    }
    Action {
        text: "Copy"
        shortcut: "Ctrl+C"
        onTriggered: root.perform(EditCommands.Copy)
    }
    Action {
        text: "Paste"
        shortcut: "Ctrl+V"
        onTriggered: root.perform(EditCommands.Paste)
    }
    Action {
        text: "Delete"
        onTriggered: root.perform(EditCommands.Delete)
    }
    MenuSeparator {}
    Action {
        text: "Select All"
        shortcut: "Ctrl+A"
        onTriggered: root.perform(EditCommands.SelectAll)
    }
}
