pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// A section's header row: its symbol in the secondary colour, then its title, in
// the third-level title in bold or, with `headline`, in the headline font.
RowLayout {
    id: root

    required property string symbol
    required property string title
    property bool headline: false
    property color symbolColor: ThemeManager.secondaryTextColor

    spacing: 6

    Icon {
        name: root.symbol
        size: 15
        color: root.symbolColor
    }
    Label {
        text: root.title
        textFormat: Text.PlainText
        font.family: Typography.title3.family
        font.pixelSize: root.headline ? Typography.headline.pixelSize : Typography.title3.pixelSize
        font.bold: true
        color: ThemeManager.primaryTextColor
    }
}
