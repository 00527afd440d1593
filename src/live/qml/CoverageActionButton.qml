pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// A push button with a symbol before its title, as the coverage pages' actions show.
Button {
    id: root

    property string symbol: ""
    property color tint: ThemeManager.primaryTextColor

    contentItem: RowLayout {
        spacing: 6
        Icon {
            name: root.symbol
            size: 14
            color: root.enabled ? root.tint : SystemColors.tertiaryLabel
        }
        Label {
            text: root.text
            textFormat: Text.PlainText
            font: root.font
            color: root.enabled ? root.tint : SystemColors.tertiaryLabel
        }
    }
}
