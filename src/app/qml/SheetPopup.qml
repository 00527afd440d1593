pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillora.Ui

// A page presented over the main window while `presented` is true. However it is
// dismissed (Escape, a click outside, its own close button), it says so through
// `dismissed`, and the owner clears its flag.
Popup {
    id: root

    property bool presented: false
    signal dismissed

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 80 : 720, 720)
    height: Math.min(parent ? parent.height - 80 : 520, 520)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // The page sits inside the frame's one-point border, so an opaque page keeps
    // the sheet's edge visible against the window.
    padding: 1

    background: Item {
        // A soft shadow: a few faint rings outside the frame.
        Repeater {
            model: 4
            Rectangle {
                required property int index
                anchors.fill: parent
                anchors.margins: -2 * (index + 1)
                radius: 6 + 2 * (index + 1)
                color: "transparent"
                border.width: 2
                border.color: Qt.rgba(0, 0, 0, 0.05 - 0.01 * index)
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 6
            color: ThemeManager.elevatedSurfaceColor
            border.color: ThemeManager.borderColor
        }
    }

    onPresentedChanged: root.presented ? root.open() : root.close()
    onClosed: root.dismissed()
    Component.onCompleted: if (root.presented) root.open()
}
