pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.GraphPages
import Quillora.Ui

// The tension map: the clusters' count with the two AI actions, then one row per
// cluster.
ColumnLayout {
    id: root

    required property SynthesisPageModel model

    objectName: "tensionMapPanel"
    spacing: 0

    RowLayout {
        Layout.fillWidth: true
        Layout.margins: 12
        spacing: 8
        Label {
            objectName: "tensionMapTitle"
            text: root.model.tensionMapTitle
            textFormat: Text.PlainText
            font: Typography.headline
            color: ThemeManager.primaryTextColor
        }
        Item { Layout.fillWidth: true }
        Button {
            objectName: "deepAnalysisButton"
            text: "Deep Analysis"
            font: Typography.caption
            enabled: root.model.hasProvider
            onClicked: root.model.startDeepAnalysis()
        }
        Button {
            objectName: "compileDocumentButton"
            text: "Compile Document"
            font: Typography.caption
            highlighted: true
            enabled: root.model.hasProvider
            onClicked: root.model.startCompile()
        }
    }
    Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: SystemColors.separator }

    ListView {
        id: list
        objectName: "clusterList"
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        model: root.model.clusters
        ScrollBar.vertical: ScrollBar {}
        delegate: ClusterRow {
            width: list.width
            onDecisionChosen: (row, choice) => root.model.setDecision(row, choice)
        }
    }
}
