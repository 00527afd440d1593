pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.App
import Quillora.Ui

// The first-run introduction, shown until it is finished once.
Item {
    id: root

    required property QuilloraApp app

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 16

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Welcome to Quillora"
            textFormat: Text.PlainText
            font: Typography.largeTitle
        }
        Button {
            Layout.alignment: Qt.AlignHCenter
            objectName: "getStartedButton"
            text: "Get Started"
            onClicked: root.app.completeOnboarding()
        }
    }
}
