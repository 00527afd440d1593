// No `pragma ComponentBehavior: Bound`: Qt 6.4 then refuses to make this file's
// inline Edit menu from its own context.
import QtQuick
import QtQuick.Controls
import Quillora.App

// The menu bar. The desktop adds no application menu of its own, so the
// "Quillora" menu is ours; the Edit menu is added by the application delegate. An
// item that opens a dialog does so once its menu has closed.
MenuBar {
    id: root

    required property QuilloraApp app

    signal aboutRequested
    signal settingsRequested

    FittedMenu {
        title: "Quillora"
        delegate: ShortcutMenuItem {}

        Action {
            text: "About Quillora"
            onTriggered: root.aboutRequested()
        }
        Action {
            text: "Check for Updates…"
            enabled: root.app.updater.canCheckForUpdates
            onTriggered: root.app.updater.checkForUpdates()
        }
        MenuSeparator {}
        Action {
            text: "Settings…"
            shortcut: "Ctrl+,"
            onTriggered: root.settingsRequested()
        }
        MenuSeparator {}
        Action {
            text: "Quit Quillora"
            shortcut: "Ctrl+Q"
            onTriggered: root.app.requestQuit()
        }
    }

    FittedMenu {
        title: "File"
        delegate: ShortcutMenuItem {}

        Action {
            text: "Open Quillora Pack…"
            shortcut: "Ctrl+Shift+O"
            enabled: root.app.transfer.isAvailable && !root.app.packs.isBusy
            onTriggered: Qt.callLater(() => root.app.transfer.openPack())
        }
        MenuSeparator {}
        Action {
            text: "Import Library from Another Quillora…"
            enabled: root.app.transfer.isAvailable
            onTriggered: Qt.callLater(() => root.app.transfer.importOtherEditionLibrary())
        }
    }

    Component {
        id: editMenu
        EditMenu {}
    }

    Component.onCompleted: root.app.delegate.installEditMenu(root, editMenu)
}
