// No `pragma ComponentBehavior: Bound`: Qt 6.4 then refuses to make this file's
// inline components (a loader's, a list's delegate) when the page sits in a sheet.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.GraphPages
import Quillora.Ui

// The knowledge-graph page: the scope picker over the drawing of that scope's
// entities, the counts, the export menu, "Refresh" and the close button. Its model
// is made afresh for every opening and loads when the page is built.
Pane {
    id: root

    required property GraphPageModel model

    // The close button, or a video opened from the detail panel; the sheet closes.
    signal dismissRequested()

    Connections {
        target: root.model
        function onDismissRequested() { root.dismissRequested() }
    }

    implicitWidth: 1200
    implicitHeight: 800
    padding: 0
    // Escape closes the detail panel while it shows, before the sheet sees it.
    focus: true
    Keys.onEscapePressed: event => {
        if (root.model.selection.hasEntity)
            root.model.selection.clearSelection();
        else
            event.accepted = false;
    }
    background: Rectangle { color: ThemeManager.backgroundColor }

    SplitView {
        id: split
        anchors.fill: parent
        orientation: Qt.Horizontal

        ColumnLayout {
            SplitView.fillWidth: true
            SplitView.minimumWidth: 450
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                Layout.topMargin: 4
                Layout.bottomMargin: 4
                spacing: 6

                Label {
                    text: "Scope:"
                    textFormat: Text.PlainText
                    font: Typography.body
                    color: ThemeManager.primaryTextColor
                }
                ScopePicker {
                    Layout.maximumWidth: 300
                    model: root.model
                }
                Item { Layout.fillWidth: true }
            }
            Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: SystemColors.separator }

            Item {
                id: graphArea
                Layout.fillWidth: true
                Layout.fillHeight: true
                // NOTE: the web engine places its page's accessible nodes relative to
                // the view, not the screen; this item's place on the screen is the
                // origin to add to them.
                Accessible.role: Accessible.Pane
                Accessible.name: "Graph drawing"
                // A new drawing for every load: one delegate per generation.
                Repeater {
                    model: root.model.graphData.nodeCount > 0 ? [root.model.graphGeneration] : []
                    GraphWebView {
                        objectName: "graphWebView"
                        width: graphArea.width
                        height: graphArea.height
                        graphData: root.model.graphData
                        onNodeClicked: nodeId => root.model.nodeClicked(nodeId)
                        onEscapePressed: {
                            if (root.model.selection.hasEntity)
                                root.model.selection.clearSelection();
                            else
                                root.dismissRequested();
                        }
                    }
                }
                GraphEmptyState {
                    anchors.fill: parent
                    visible: root.model.graphData.nodeCount === 0
                }
            }

            GraphBottomBar {
                Layout.fillWidth: true
                model: root.model
                onDismissRequested: root.dismissRequested()
            }
        }

        ScrollView {
            id: detailPane
            objectName: "entityDetailPane"
            visible: root.model.selection.hasEntity
            SplitView.minimumWidth: 250
            SplitView.preferredWidth: 300
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn
            background: Rectangle { color: ThemeManager.surfaceColor }

            EntityDetailPanel {
                width: detailPane.availableWidth
                model: root.model
            }
        }
    }

    Loader {
        active: root.model.showMergeSheet
        sourceComponent: EntityMergeSheet {
            page: root.model
            onSelected: entityId => root.model.mergeSelectedEntity(entityId)
            onDismissed: root.model.showMergeSheet = false
        }
    }

    Component.onCompleted: root.model.loadInitialState()
}
