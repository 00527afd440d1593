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
    padding: 0

    background: Rectangle {
        radius: 10
        color: ThemeManager.elevatedSurfaceColor
        border.color: ThemeManager.borderColor
    }

    onPresentedChanged: root.presented ? root.open() : root.close()
    onClosed: root.dismissed()
    Component.onCompleted: if (root.presented) root.open()
}
