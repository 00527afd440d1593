pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.SettingsWindow
import Quillora.Ui

// One provider's key: its header (green with a check mark while a key is stored),
// its description, and the hidden field with "Save"/"Update" and "Clear". Return in
// the field saves as the button does.
ColumnLayout {
    id: root

    required property ProviderKeyBlock block

    Layout.fillWidth: true
    spacing: 8

    RowLayout {
        spacing: 6

        Icon {
            objectName: "keyIcon"
            name: root.block.icon
            size: 15
            color: root.block.isStored ? SystemColors.green : ThemeManager.secondaryTextColor
        }
        Label {
            text: root.block.title
            textFormat: Text.PlainText
            font: Typography.headline
            color: ThemeManager.primaryTextColor
        }
        Icon {
            objectName: "keyCheckMark"
            visible: root.block.isStored
            name: "checkmark.circle.fill"
            size: Typography.caption.pixelSize
            color: SystemColors.green
        }
    }
    SectionCaption {
        text: root.block.description
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        TextField {
            objectName: "keyField"
            Layout.fillWidth: true
            Layout.maximumWidth: 400
            echoMode: TextInput.Password
            placeholderText: "API Key"
            Accessible.name: root.block.title + " API key"
            text: root.block.fieldText
            onTextEdited: root.block.fieldText = text
            onAccepted: root.block.save()
        }
        Button {
            objectName: "saveKeyButton"
            text: root.block.saveLabel
            enabled: root.block.canSave
            onClicked: root.block.save()
        }
        // "Clear" sits in a place of its own that the row always lays out: Qt 6.4's
        // row could miss the button turning visible while the page was still being
        // laid out, and draw it over the field.
        Item {
            implicitWidth: clearButton.visible ? clearButton.implicitWidth : 0
            implicitHeight: clearButton.implicitHeight

            Button {
                id: clearButton
                objectName: "clearKeyButton"
                anchors.fill: parent
                visible: root.block.showsClear
                enabled: root.block.canClear
                text: "Clear"
                palette.buttonText: SystemColors.red
                onClicked: root.block.clear()
            }
        }
        Item {
            Layout.fillWidth: true
        }
    }
}
