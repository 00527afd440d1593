// No `pragma ComponentBehavior: Bound`: Qt 6.4 then refuses to make this file's
// inline components (the window content, the Edit menu) from their own context.
import QtQuick
import QtQuick.Controls
import Quillora.App
import Quillora.Ui

// The main window: the onboarding until it is finished once, the main view after,
// switched in place without a relaunch.
ApplicationWindow {
    id: root

    required property QuilloraApp app
    // Made the first time it is asked for, as a window of its own: closing the main
    // window leaves it open, and the application runs on until it closes too.
    property Window settingsWindow: null

    function showSettings() {
        if (!root.settingsWindow) {
            root.settingsWindow = settingsScene.createObject(sceneOwner)
            // As tall as the screen it opens on allows, so less of the page needs scrolling.
            WindowPlacement.fitOnScreen(root.settingsWindow, root, Qt.size(800, 900))
        }
        root.settingsWindow.show()
        root.settingsWindow.raise()
        root.settingsWindow.requestActivate()
    }

    objectName: "mainWindow"
    width: 1200
    height: 750
    minimumWidth: 800
    minimumHeight: 500
    visible: true
    title: "Quillora"

    menuBar: MainMenuBar {
        app: root.app
        onAboutRequested: about.open()
        onSettingsRequested: root.showSettings()
    }

    Loader {
        objectName: "windowContent"
        anchors.fill: parent
        sourceComponent: root.app.onboardingComplete ? mainView : onboarding
    }

    Component {
        id: mainView
        ContentView {
            app: root.app
        }
    }

    Component {
        id: onboarding
        OnboardingView {
            model: OnboardingModel {
                app: root.app
            }
        }
    }

    // Owns the settings window without being a window, so the settings window gets
    // no transient parent.
    QtObject {
        id: sceneOwner
    }

    Component {
        id: settingsScene
        SettingsWindow {}
    }

    AboutDialog {
        id: about
    }
}
