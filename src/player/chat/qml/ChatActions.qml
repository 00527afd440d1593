pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Player
import Quillora.Ui

// The Chat tab's controls in the side panel's actions row: the message count and
// the menu that clears the chat. The window shows the row only while `hasActions`.
RowLayout {
    id: root

    required property ChatController controller

    readonly property bool hasActions: root.controller.messageCount > 0

    spacing: 8

    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        objectName: "chatMessageCount"
        text: root.controller.messageCount + " messages"
        textFormat: Text.PlainText
        font: Typography.caption
        color: SystemColors.secondaryLabel
    }
    ToolButton {
        id: menuButton
        objectName: "chatActionsButton"
        flat: true
        padding: 2
        contentItem: Icon {
            name: "ellipsis.circle"
            size: 16
            color: SystemColors.secondaryLabel
        }
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: qsTr("Chat actions")
        onClicked: menu.popup(menuButton, 0, menuButton.height)

        Menu {
            id: menu
            objectName: "chatActionsMenu"
            MenuItem {
                objectName: "clearChatItem"
                id: clearItem
                text: qsTr("Clear chat")
                contentItem: RowLayout {
                    spacing: 6
                    Icon {
                        name: "trash"
                        size: 14
                        color: SystemColors.red
                    }
                    Text {
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        Layout.fillWidth: true
                        text: clearItem.text
                        textFormat: Text.PlainText
                        font: Typography.body
                        color: SystemColors.red
                    }
                }
                onTriggered: root.controller.viewModel.clearChat()
            }
        }
    }
}
