pragma ComponentBehavior: Bound
import QtQuick
import Quillora.App
import Quillora.Ui

// The 6-point strip between the player and the side panel: invisible but for a
// hairline, with the left-right resize cursor. Dragging it left widens the panel.
Item {
    id: root
    objectName: "sidePanelResizeHandle"

    required property MainWindowController controller

    implicitWidth: 6

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0.5, 0.5, 0.5, 0.01)
    }
    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 1
        height: parent.height
        color: ThemeManager.borderColor
    }

    MouseArea {
        id: drag

        // Where the press landed on the strip; the strip moves with the panel's
        // edge, so each move applies only what happened since the strip last moved.
        property real pressX: 0

        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.SizeHorCursor
        preventStealing: true
        onPressed: mouse => drag.pressX = mouse.x
        onPositionChanged: mouse => {
            if (drag.pressed)
                root.controller.resizeSidePanel(mouse.x - drag.pressX);
        }
    }
}
