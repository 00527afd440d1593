import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Player
import Quillora.Ui

// A stand-in for the side panel around the Chat tab: the tab's actions row at the
// trailing edge, a divider, and the tab, which is built anew each time it shows
// (through a Loader, which in Qt 6.4 cannot build a bound component).
Rectangle {
    id: root

    required property ChatController controller
    required property bool hasAnyProvider
    property bool chatShown: true

    color: SystemColors.windowBackground

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            objectName: "actionsRow"
            Layout.fillWidth: true
            Layout.margins: 8
            Layout.preferredHeight: 24
            spacing: 8
            Item { Layout.fillWidth: true }
            ChatActions {
                id: actions
                objectName: "chatActions"
                visible: actions.hasActions
                controller: root.controller
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: SystemColors.separator
        }
        Loader {
            Layout.fillWidth: true
            Layout.fillHeight: true
            active: root.chatShown
            sourceComponent: chatTab
        }
    }

    Component {
        id: chatTab
        ChatView {
            objectName: "chatView"
            controller: root.controller
            hasAnyProvider: root.hasAnyProvider
        }
    }
}
