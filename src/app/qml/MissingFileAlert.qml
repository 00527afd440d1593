pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.App
import Quillora.Ui

// "Couldn't open this video": a library video whose file can no longer be read.
// It offers to pick the file again; closing it in any way clears the model's title.
Dialog {
    id: root
    objectName: "missingFileAlert"

    required property MainWindowController controller
    // Set while "Pick file…" closes the alert, so the close is not a plain dismissal.
    property bool picking: false

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 80 : 420, 420)
    modal: true
    title: "Couldn't open this video"
    closePolicy: Popup.CloseOnEscape
    padding: 16
    topPadding: 4

    header: Label {
        text: root.title
        textFormat: Text.PlainText
        font: Typography.headline
        padding: 16
        bottomPadding: 4
    }

    Label {
        objectName: "missingFileMessage"
        width: parent.width
        text: root.controller.missingFileMessage
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typography.body
    }

    footer: DialogButtonBox {
        Button {
            objectName: "pickFileButton"
            text: "Pick file…"
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
        Button {
            objectName: "cancelButton"
            text: "Cancel"
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }

    readonly property bool shown: root.controller.showsMissingFileAlert
    onShownChanged: root.shown ? root.open() : root.close()
    onAccepted: {
        root.picking = true;
        // After the alert has gone, so the open panel is not stacked under it.
        Qt.callLater(() => {
            root.picking = false;
            root.controller.pickMissingFile();
        });
    }
    onClosed: if (!root.picking) root.controller.dismissMissingFileAlert()
}
