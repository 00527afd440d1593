pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.GraphPages
import Quillora.Ui

// The graph page's bottom bar: the counts, the export menu while the graph has an
// entity, "Refresh" and the close button.
Rectangle {
    id: root

    required property GraphPageModel model
    signal dismissRequested()

    implicitHeight: row.implicitHeight + 16
    color: SystemColors.regularMaterial

    Rectangle { anchors.top: parent.top; width: parent.width; height: 1; color: SystemColors.separator }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8

        Label {
            objectName: "graphCounts"
            visible: root.model.hasGraph
            text: root.model.countsText
            textFormat: Text.PlainText
            font: Typography.caption
            color: ThemeManager.secondaryTextColor
        }
        Item { Layout.fillWidth: true }
        ToolButton {
            id: exportButton
            objectName: "graphExportButton"
            Accessible.name: "Export"
            visible: root.model.graphData.nodeCount > 0
            flat: true
            contentItem: RowLayout {
                spacing: 4
                Icon { name: "square.and.arrow.up"; size: 12; color: ThemeManager.primaryTextColor }
                Label {
                    text: "Export"
                    textFormat: Text.PlainText
                    font: Typography.caption
                    color: ThemeManager.primaryTextColor
                }
            }
            onClicked: exportMenu.popup(exportButton, 0, -exportMenu.implicitHeight)

            Menu {
                id: exportMenu
                objectName: "graphExportMenu"
                Instantiator {
                    model: root.model.exportFormats
                    delegate: MenuItem {
                        required property string modelData
                        required property int index
                        text: modelData
                        onTriggered: root.model.exportGraph(index)
                    }
                    onObjectAdded: (index, object) => exportMenu.insertItem(index, object)
                    onObjectRemoved: (index, object) => exportMenu.removeItem(object)
                }
            }
        }
        Button {
            objectName: "graphRefreshButton"
            text: "Refresh"
            font: Typography.caption
            onClicked: root.model.loadGraph()
        }
        ToolButton {
            objectName: "graphCloseButton"
            Accessible.name: "Close"
            flat: true
            padding: 2
            background: null
            contentItem: Icon {
                name: "xmark.circle.fill"
                size: Typography.title3.pixelSize
                color: ThemeManager.secondaryTextColor
            }
            onClicked: root.dismissRequested()
        }
    }
}
