// No `pragma ComponentBehavior: Bound`: Qt 6.4 then refuses to make the page from
// the Loader's inline component.
import QtQuick
import QtQuick.Controls
import Quillora.SettingsWindow
import Quillora.Ui

// The settings scene: a window of its own around the settings page. The window is
// kept once made, but its page is made afresh each time it is shown.
Window {
    id: root

    objectName: "settingsWindow"
    title: "Quillora Settings"
    width: 800
    height: 560
    minimumWidth: 520
    minimumHeight: 500
    color: palette.window

    // Closing drops the page, whichever way the window is closed.
    onClosing: content.active = false
    onVisibleChanged: content.active = root.visible

    Loader {
        id: content
        objectName: "settingsWindowContent"
        anchors.fill: parent
        active: root.visible
        sourceComponent: SettingsView {
            onDismissRequested: root.close()
        }
    }
}
