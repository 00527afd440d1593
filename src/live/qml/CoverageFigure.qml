pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// One figure of a coverage: its symbol and count, and what it counts below them.
ColumnLayout {
    id: root

    required property string symbol
    required property int count
    required property string label

    spacing: 2
    RowLayout {
        spacing: 4
        Icon {
            name: root.symbol
            size: Typography.caption.pixelSize
            color: ThemeManager.secondaryTextColor
        }
        Label {
            text: root.count
            textFormat: Text.PlainText
            font.family: Typography.title3.family
            font.pixelSize: Typography.title3.pixelSize
            font.bold: true
            color: ThemeManager.primaryTextColor
        }
    }
    Label {
        text: root.label
        textFormat: Text.PlainText
        font: Typography.caption
        color: ThemeManager.secondaryTextColor
    }
}
