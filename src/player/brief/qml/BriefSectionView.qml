pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// One collapsible section of a brief: a header that opens and closes it, followed
// by the body the brief view puts in it. A hidden section takes no room.
ColumnLayout {
    id: root

    required property string sectionId
    required property string title
    required property bool shown
    required property bool expanded

    signal toggleRequested(string sectionId)

    visible: root.shown
    spacing: 8

    AbstractButton {
        objectName: "header-" + root.sectionId
        Layout.fillWidth: true
        padding: 0
        background: null
        contentItem: RowLayout {
            Icon {
                Layout.preferredWidth: 12
                name: root.expanded ? "chevron.down" : "chevron.right"
                size: Typography.caption.pixelSize + 2
                color: SystemColors.label
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: root.title
                textFormat: Text.PlainText
                font: Typography.headline
                color: SystemColors.label
            }
            Item { Layout.fillWidth: true }
        }
        onClicked: root.toggleRequested(root.sectionId)
    }
}
