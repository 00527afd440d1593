import QtQuick
import QtQuick.Controls
import Quillora.GraphPages

// The graph page as the main window presents it: in a modal sheet that closes on
// Escape and on a click outside, over the model the test gives.
Window {
    id: root

    required property GraphPageModel model

    width: 1100
    height: 760
    color: "#d8d8d8"

    Popup {
        id: sheet
        objectName: "graphSheet"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: root.width - 40
        height: root.height - 40
        modal: true
        focus: true
        padding: 1
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        contentItem: GraphView {
            model: root.model
            onDismissRequested: sheet.close()
        }
        Component.onCompleted: open()
    }
}
