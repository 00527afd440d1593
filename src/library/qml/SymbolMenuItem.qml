pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// A menu entry with a symbol before its text.
MenuItem {
    id: root

    required property string symbol

    contentItem: RowLayout {
        spacing: 8
        Icon {
            Layout.preferredWidth: 16
            name: root.symbol
            size: 14
            color: root.enabled ? ThemeManager.primaryTextColor : ThemeManager.secondaryTextColor
        }
        Label {
            Layout.fillWidth: true
            text: root.text
            textFormat: Text.PlainText
            color: root.enabled ? ThemeManager.primaryTextColor : ThemeManager.secondaryTextColor
        }
    }
}
