pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.App
import Quillora.Ui

// The main view: the toolbar over the player column and the resizable side panel,
// and the pages presented over the window. Its state lives in the controller.
Item {
    id: root

    required property QuilloraApp app
    readonly property MainWindowController controller: windowController

    MainWindowController {
        id: windowController
        app: root.app
        window: root.Window.window
    }

    Rectangle {
        anchors.fill: parent
        color: ThemeManager.backgroundColor
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        MainToolbar {
            Layout.fillWidth: true
            controller: windowController
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            PlayerColumn {
                Layout.fillWidth: true
                Layout.fillHeight: true
                controller: windowController
            }

            // The handle and the panel; theater mode folds them away to the right.
            Item {
                id: sideArea
                objectName: "sideArea"

                property real openFraction: windowController.isTheaterMode ? 0 : 1

                Layout.fillHeight: true
                Layout.preferredWidth: (resizeHandle.width + windowController.rightPanelWidth) * openFraction
                visible: openFraction > 0
                clip: true

                Behavior on openFraction {
                    NumberAnimation {
                        duration: 250
                        easing.type: Easing.InOutQuad
                    }
                }

                SidePanelResizeHandle {
                    id: resizeHandle
                    anchors.left: parent.left
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    controller: windowController
                }
                SidePanel {
                    anchors.left: resizeHandle.right
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    width: windowController.rightPanelWidth
                    controller: windowController
                }
            }
        }
    }

    MainWindowSheets {
        controller: windowController
    }

    MissingFileAlert {
        controller: windowController
    }

    MainWindowShortcuts {
        controller: windowController
    }

    Component.onCompleted: {
        windowController.handleMainWindowAppear()
        root.app.registerGlobalHotkeys()
    }
    Component.onDestruction: windowController.handleMainWindowDisappear()
}
