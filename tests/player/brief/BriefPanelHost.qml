pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Player
import Quillora.Ui

// A stand-in for the side panel around the Brief tab: the tab's actions row at the
// trailing edge, a divider, and the tab.
Rectangle {
    id: root

    required property PlayerViewModel viewModel
    required property ExtractionPipeline pipeline
    required property var displayedBrief
    required property bool hasAnyProvider

    property int switchRequests: 0
    property int settingsRequests: 0

    color: SystemColors.windowBackground

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            objectName: "actionsRow"
            Layout.fillWidth: true
            Layout.margins: 8
            visible: actions.hasActions
            spacing: 8
            Item { Layout.fillWidth: true }
            BriefActions {
                id: actions
                objectName: "briefActions"
                viewModel: root.viewModel
                pipeline: root.pipeline
                displayedBrief: root.displayedBrief
                hasAnyProvider: root.hasAnyProvider
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: SystemColors.separator
        }
        BriefTab {
            objectName: "briefTab"
            Layout.fillWidth: true
            Layout.fillHeight: true
            viewModel: root.viewModel
            pipeline: root.pipeline
            displayedBrief: root.displayedBrief
            hasAnyProvider: root.hasAnyProvider
            onSwitchToTranscriptRequested: root.switchRequests++
            onOpenSettingsRequested: root.settingsRequests++
        }
    }
}
