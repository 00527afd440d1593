pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Library
import Quillora.Ui

// The selection's title, the sort menu of a playlist, the pack export and the count.
Item {
    id: root

    required property LibraryModel model

    implicitHeight: row.implicitHeight + 20

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: 12

        Label {
            objectName: "headerTitle"
            Layout.fillWidth: true
            text: root.model.headerTitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: Typography.title3.family
            font.pixelSize: Typography.title3.pixelSize
            font.bold: true
            color: ThemeManager.primaryTextColor
        }
        ToolButton {
            id: sortButton
            objectName: "sortButton"
            visible: root.model.isPlaylistSelected
            flat: true
            contentItem: RowLayout {
                spacing: 4
                Icon { name: "arrow.up.arrow.down"; size: 12; color: ThemeManager.primaryTextColor }
                Label {
                    text: "Sort"
                    textFormat: Text.PlainText
                    font: Typography.caption
                    color: ThemeManager.primaryTextColor
                }
            }
            onClicked: sortMenu.popup(sortButton, 0, sortButton.height)

            Menu {
                id: sortMenu
                objectName: "sortMenu"
                Instantiator {
                    model: root.model.sortOptions
                    delegate: SymbolMenuItem {
                        required property string rawValue
                        required property string label
                        text: label
                        onTriggered: root.model.applySort(rawValue)
                    }
                    onObjectAdded: (index, object) => sortMenu.insertItem(index, object)
                    onObjectRemoved: (index, object) => sortMenu.removeItem(object)
                }
            }
        }
        ToolButton {
            objectName: "exportButton"
            enabled: root.model.displayedCount > 0
            flat: true
            contentItem: RowLayout {
                spacing: 4
                opacity: parent.enabled ? 1 : 0.4
                Icon { name: "square.and.arrow.up"; size: 12; color: ThemeManager.primaryTextColor }
                Label {
                    text: "Export…"
                    textFormat: Text.PlainText
                    font: Typography.caption
                    color: ThemeManager.primaryTextColor
                }
            }
            ToolTip.visible: hovered
            ToolTip.delay: 500
            ToolTip.text: "Export videos as a Quillora Pack"
            onClicked: root.model.requestExportSheet()
        }
        Label {
            objectName: "countLabel"
            text: root.model.countText
            textFormat: Text.PlainText
            font: Typography.caption
            color: ThemeManager.secondaryTextColor
        }
    }
}
