pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Export
import Quillora.Ui

// The body the pack export sheet and the library import picker share: a bold
// title, a note, "Select all", the bordered list of videos and the two buttons.
// Escape cancels; Return confirms while anything is selected.
ColumnLayout {
    id: root

    required property VideoChecklist checklist
    required property string title
    required property string note
    required property string selectAllTitle
    required property string confirmTitle

    signal confirmed
    signal cancelled

    spacing: 12

    Shortcut {
        sequences: [StandardKey.Cancel]
        enabled: root.visible
        onActivated: root.cancelled()
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: root.visible && confirmButton.enabled
        onActivated: root.confirmed()
    }

    Label {
        objectName: "formTitle"
        text: root.title
        textFormat: Text.PlainText
        font.family: Typography.title3.family
        font.pixelSize: Typography.title3.pixelSize
        font.bold: true
        color: ThemeManager.primaryTextColor
    }
    Label {
        objectName: "formNote"
        Layout.fillWidth: true
        text: root.note
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font: Typography.callout
        color: ThemeManager.secondaryTextColor
    }
    // Not checkable itself: the model decides, so the box always shows its state.
    CheckBox {
        objectName: "selectAllBox"
        text: root.selectAllTitle
        checkable: false
        checked: root.checklist.allSelected
        font.family: Typography.callout.family
        font.pixelSize: Typography.callout.pixelSize
        font.weight: Font.Medium
        onClicked: root.checklist.allSelected = !root.checklist.allSelected
    }
    Rectangle {
        Layout.fillWidth: true
        Layout.fillHeight: true
        color: ThemeManager.surfaceColor
        border.color: ThemeManager.borderColor
        radius: 4
        clip: true

        ListView {
            objectName: "videoList"
            anchors.fill: parent
            anchors.margins: 1
            model: root.checklist
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            delegate: VideoChecklistRow {
                checklist: root.checklist
            }
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Item {
            Layout.fillWidth: true
        }
        Button {
            objectName: "cancelButton"
            text: "Cancel"
            onClicked: root.cancelled()
        }
        Button {
            id: confirmButton
            objectName: "confirmButton"
            text: root.confirmTitle
            highlighted: true
            enabled: root.checklist.selectedCount > 0
            onClicked: root.confirmed()
        }
    }
}
