pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// One tile of the tools sheet: a symbol over its title on a faint fill of the
// tile's colour, stretched to its share of the row.
AbstractButton {
    id: tile

    required property string symbol
    required property string title
    property color symbolColor
    property color titleColor
    property color fillColor
    property color borderColor: "transparent"

    Layout.fillWidth: true
    Layout.preferredWidth: 10
    Layout.minimumWidth: 10
    topPadding: 10
    bottomPadding: 10
    hoverEnabled: true

    background: Rectangle {
        radius: 8
        color: tile.fillColor
        border.width: 1
        border.color: tile.borderColor
    }
    contentItem: Column {
        spacing: 4

        Icon {
            objectName: "tileSymbol"
            width: parent.width
            name: tile.symbol
            size: Typography.title3.pixelSize + 4
            color: tile.symbolColor
            opacity: tile.pressed ? 0.6 : 1
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            objectName: "tileTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: tile.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Typography.caption2
            color: tile.titleColor
        }
    }
}
