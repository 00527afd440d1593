pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// One line of the storage box: what takes the space, and how much.
RowLayout {
    id: root

    required property string label
    required property string size
    property color labelColor: ThemeManager.primaryTextColor

    Layout.fillWidth: true

    Label {
        text: root.label
        textFormat: Text.PlainText
        font: Typography.callout
        color: root.labelColor
    }
    Item {
        Layout.fillWidth: true
    }
    Label {
        objectName: "storageRowSize"
        text: root.size
        textFormat: Text.PlainText
        font: Typography.monospaced(Typography.callout)
        color: ThemeManager.secondaryTextColor
    }
}
