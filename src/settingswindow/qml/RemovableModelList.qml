pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// The models a clean-up button removes, one "• name" and its size a line.
ColumnLayout {
    id: root

    // A list model with the roles displayName and sizeText.
    required property var entries

    Layout.leftMargin: 8
    spacing: 2

    Repeater {
        model: root.entries

        RowLayout {
            id: entry

            required property string displayName
            required property string sizeText

            spacing: 8

            Label {
                objectName: "removableModelName"
                text: "• " + entry.displayName
                textFormat: Text.PlainText
                font: Typography.caption
                color: ThemeManager.primaryTextColor
            }
            Label {
                text: entry.sizeText
                textFormat: Text.PlainText
                font: Typography.caption
                color: ThemeManager.secondaryTextColor
            }
        }
    }
}
