import QtQuick
import QtQuick.Controls
import Quillora.GraphPages

// The synthesis page in a sheet, as the main window presents it, over the model
// the test gives.
Window {
    id: root

    required property SynthesisPageModel model

    width: 940
    height: 740
    color: "#d8d8d8"

    Popup {
        id: sheet
        objectName: "synthesisSheet"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: root.width - 40
        height: root.height - 40
        modal: true
        focus: true
        padding: 1
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        contentItem: SynthesisView {
            model: root.model
            onDismissRequested: sheet.close()
        }
        Component.onCompleted: open()
    }
}
