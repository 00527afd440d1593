pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: root
    width: 1200
    height: 750
    visible: true
    title: "Quillora"

    Label {
        anchors.centerIn: parent
        text: qsTr("Open a video or audio file to begin.")
        textFormat: Text.PlainText
    }
}
