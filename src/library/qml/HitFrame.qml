pragma ComponentBehavior: Bound
import QtQuick
import Quillora.Ui

// The padded frame of one hit in its section; a click anywhere in it, its empty
// parts included, is the hit's click.
Item {
    id: root

    default property alias content: holder.data
    signal clicked()

    width: parent ? parent.width : 0
    implicitHeight: holder.childrenRect.height + 12

    Item {
        id: holder
        x: 12
        y: 6
        width: root.width - 24
        height: childrenRect.height
    }
    TapHandler {
        onTapped: root.clicked()
    }
    Rectangle {
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: SystemColors.separator
    }
}
