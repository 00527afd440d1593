pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.App
import Quillora.Ui

// The main view. The player, notes and side panel come with their own work; until
// then it shows the file it was asked to open.
Item {
    id: root

    required property QuilloraApp app
    MainViewController {
        id: controller
        app: root.app
    }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 12

        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "play.rectangle"
            size: 56
            color: ThemeManager.accentColor
        }
        Label {
            objectName: "mainViewHint"
            Layout.alignment: Qt.AlignHCenter
            text: controller.openedFileName === "" ? "Open a video or audio file to begin."
                                                    : "Opening “" + controller.openedFileName + "”…"
            textFormat: Text.PlainText
            color: ThemeManager.secondaryTextColor
        }
    }

    Component.onCompleted: controller.handleMainWindowAppear()
}
