pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.GraphPages
import Quillora.Ui

// The detail panel's header: the type badge, the name and other names, the video
// count, the actions menu and the close button.
RowLayout {
    id: root

    required property GraphPageModel model
    readonly property EntitySelection selection: root.model.selection

    spacing: 8

    ColumnLayout {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        spacing: 4

        Label {
            objectName: "entityBadge"
            leftPadding: 8
            rightPadding: 8
            topPadding: 3
            bottomPadding: 3
            text: root.selection.badgeText
            textFormat: Text.PlainText
            font.family: Typography.caption2.family
            font.pixelSize: Typography.caption2.pixelSize
            font.bold: true
            color: root.selection.badgeColor
            background: Rectangle {
                radius: 4
                color: Qt.rgba(root.selection.badgeColor.r, root.selection.badgeColor.g, root.selection.badgeColor.b,
                               0.2)
            }
        }
        Label {
            objectName: "entityName"
            Layout.fillWidth: true
            text: root.selection.name
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Typography.title2.family
            font.pixelSize: Typography.title2.pixelSize
            font.bold: true
            color: ThemeManager.primaryTextColor
        }
        Label {
            objectName: "entityAliases"
            Layout.fillWidth: true
            visible: root.selection.aliasesText !== ""
            text: root.selection.aliasesText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Typography.caption
            color: ThemeManager.secondaryTextColor
        }
    }
    ColumnLayout {
        Layout.alignment: Qt.AlignTop
        spacing: 2
        Label {
            objectName: "entityVideoCount"
            Layout.alignment: Qt.AlignRight
            text: root.selection.videoCount
            textFormat: Text.PlainText
            font.family: Typography.title.family
            font.pixelSize: Typography.title.pixelSize
            font.bold: true
            color: ThemeManager.accentTextColor
        }
        Label {
            objectName: "entityVideoCountLabel"
            Layout.alignment: Qt.AlignRight
            text: root.selection.videoCountLabel
            textFormat: Text.PlainText
            font: Typography.caption2
            color: ThemeManager.secondaryTextColor
        }
    }
    ToolButton {
        id: actions
        objectName: "entityActionsButton"
        Accessible.name: "Entity actions"
        Layout.alignment: Qt.AlignTop
        flat: true
        padding: 2
        background: null
        contentItem: Icon {
            name: "ellipsis.circle"
            size: Typography.title3.pixelSize
            color: ThemeManager.secondaryTextColor
        }
        ToolTip.visible: hovered
        ToolTip.text: "Entity actions"
        onClicked: actionsMenu.popup(actions, 0, actions.height)

        Menu {
            id: actionsMenu
            MenuItem {
                id: mergeItem
                objectName: "mergeEntityItem"
                text: "Merge into another entity…"
                onTriggered: root.model.showMergeSheet = true
                contentItem: RowLayout {
                    spacing: 8
                    Icon { name: "arrow.triangle.merge"; size: 14; color: ThemeManager.primaryTextColor }
                    Label {
                        Layout.fillWidth: true
                        text: mergeItem.text
                        textFormat: Text.PlainText
                        color: ThemeManager.primaryTextColor
                    }
                }
            }
        }
    }
    ToolButton {
        objectName: "entityCloseButton"
        Accessible.name: "Close"
        Layout.alignment: Qt.AlignTop
        flat: true
        padding: 2
        background: null
        contentItem: Icon {
            name: "xmark.circle.fill"
            size: Typography.title3.pixelSize
            color: ThemeManager.secondaryTextColor
        }
        ToolTip.visible: hovered
        ToolTip.text: "Close (Esc)"
        onClicked: root.selection.clearSelection()
    }
}
