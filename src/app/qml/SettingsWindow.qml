pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillora.Ui

// The settings scene: a window of its own around the settings page.
Window {
    id: root

    objectName: "settingsWindow"
    title: "Quillora Settings"
    width: 800
    height: 560
    color: palette.window

    SettingsView {
        anchors.fill: parent
    }
}
