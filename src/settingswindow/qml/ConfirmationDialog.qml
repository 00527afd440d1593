pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// Asks before a removal that cannot be undone: "Remove All", in red, or "Cancel"
// (also Escape).
Dialog {
    id: root

    required property string message

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 40 : 420)
    modal: true
    closePolicy: Popup.CloseOnEscape

    contentItem: Label {
        objectName: "confirmationMessage"
        text: root.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typography.body
        color: ThemeManager.primaryTextColor
    }
    footer: DialogButtonBox {
        Button {
            objectName: "confirmRemoveAllButton"
            text: "Remove All"
            palette.buttonText: SystemColors.red
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
        Button {
            objectName: "cancelRemoveAllButton"
            text: "Cancel"
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }
}
