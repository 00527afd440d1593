pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.GraphPages
import Quillora.Ui

// The cross-video synthesis page: the header with the service's progress, then one
// panel: the start, the tension map of topic clusters, or the compiled document.
// Its model is made afresh for every opening and reads the library when the page
// is built.
Pane {
    id: root

    required property SynthesisPageModel model
    signal dismissRequested()

    implicitWidth: 900
    implicitHeight: 700
    padding: 0
    background: Rectangle { color: ThemeManager.backgroundColor }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 8

            Label {
                text: "Cross-Video Synthesis"
                textFormat: Text.PlainText
                font.family: Typography.title2.family
                font.pixelSize: Typography.title2.pixelSize
                font.bold: true
                color: ThemeManager.primaryTextColor
            }
            Item { Layout.fillWidth: true }
            BusyIndicator {
                objectName: "synthesisProgress"
                visible: root.model.isProcessing
                running: visible
                Layout.preferredWidth: 18
                Layout.preferredHeight: 18
            }
            // As wide as its text, up to the rest of the row: a failure's cause shows
            // whole, on a few lines.
            Label {
                objectName: "synthesisStatus"
                Layout.fillWidth: true
                Layout.maximumWidth: implicitWidth
                horizontalAlignment: Text.AlignRight
                text: root.model.status
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                font: Typography.caption
                color: ThemeManager.secondaryTextColor
            }
            ToolButton {
                objectName: "synthesisCloseButton"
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
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: SystemColors.separator }

        SynthesisStartPanel {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.model.panel === SynthesisPageModel.Start
            model: root.model
        }
        TensionMapPanel {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.model.panel === SynthesisPageModel.TensionMap
            model: root.model
        }
        SynthesisResultPanel {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.model.panel === SynthesisPageModel.Result
            model: root.model
        }
    }

    Component.onCompleted: root.model.loadData()
}
