pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quillora.Ui

// A horizontal rule between sections, with `padding` above and below it.
Item {
    id: root

    property real padding: 4

    Layout.fillWidth: true
    implicitHeight: 1 + 2 * root.padding

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: 1
        color: ThemeManager.borderColor
    }
}
