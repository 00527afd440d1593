pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// A menu as wide as its widest item, its keys included: the style's menus keep one
// fixed width, which cuts long titles off and runs shortcuts into their items.
Menu {
    id: root

    width: {
        let widest = 0
        for (let i = 0; i < root.count; ++i) {
            const item = root.itemAt(i)
            if (item && item.visible)
                widest = Math.max(widest, item.implicitWidth)
        }
        return Math.max(root.implicitWidth, widest + root.leftPadding + root.rightPadding)
    }
}
