pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillora.Ui

// The frame of every sheet of the live pages: a modal dialog window over the window
// that opens it, in the theme's colours, shown while `presented` is true. Escape and
// the window manager's close raise `cancel`; the owner answers by clearing its flag,
// which every way out of a sheet ends with.
ApplicationWindow {
    id: root

    property bool presented: false
    signal cancel

    flags: Qt.Dialog
    modality: Qt.WindowModal
    color: ThemeManager.backgroundColor
    palette.window: ThemeManager.backgroundColor
    palette.windowText: ThemeManager.primaryTextColor
    palette.text: ThemeManager.primaryTextColor
    palette.base: ThemeManager.surfaceColor
    palette.button: ThemeManager.elevatedSurfaceColor
    palette.buttonText: ThemeManager.primaryTextColor
    palette.highlight: ThemeManager.accentColor
    palette.placeholderText: ThemeManager.secondaryTextColor

    visible: root.presented
    onVisibleChanged: {
        if (!root.visible)
            return
        const owner = root.transientParent
        if (owner) {
            root.x = owner.x + Math.round((owner.width - root.width) / 2)
            root.y = owner.y + Math.round((owner.height - root.height) / 2)
        }
        root.requestActivate()
    }
    onClosing: {
        if (root.presented)
            root.cancel()
    }

    Shortcut {
        sequences: [StandardKey.Cancel]
        context: Qt.WindowShortcut
        onActivated: root.cancel()
    }
}
