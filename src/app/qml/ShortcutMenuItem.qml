pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A menu item that also shows its action's keys, right-aligned, as desktop menus do.
MenuItem {
    id: root

    contentItem: RowLayout {
        spacing: 24

        Label {
            Layout.fillWidth: true
            text: root.text
            textFormat: Text.PlainText
            color: root.enabled ? root.palette.windowText : root.palette.mid
        }
        Label {
            // Clear of the menu's edge, as the title is of its other edge.
            Layout.rightMargin: 8
            text: root.action ? root.action.shortcut ?? "" : ""
            textFormat: Text.PlainText
            color: root.palette.mid
        }
    }
}
