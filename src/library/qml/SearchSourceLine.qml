pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// The first line of a search hit: the kind's symbol and the source's title on one
// line, followed by whatever the row adds.
RowLayout {
    id: root

    required property string symbol
    property color symbolColor: ThemeManager.secondaryTextColor
    required property string title
    // Whether the title takes the free width (rows with trailing controls at the end).
    property bool titleFills: false
    default property alias trailing: trailingItems.data

    spacing: 6

    Icon {
        name: root.symbol
        size: Typography.caption2.pixelSize
        color: root.symbolColor
    }
    Label {
        objectName: "sourceTitle"
        Layout.fillWidth: root.titleFills
        Layout.minimumWidth: 0
        text: root.title
        textFormat: Text.PlainText
        maximumLineCount: 1
        elide: Text.ElideRight
        font: Typography.caption
        color: ThemeManager.secondaryTextColor
    }
    RowLayout {
        id: trailingItems
        spacing: 6
    }
}
