pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quillora.Player
import Quillora.Ui

// A stand-in for the side panel around the Transcript tab: the tab's actions row,
// a divider, and the tab.
Rectangle {
    id: root

    required property PlayerViewModel viewModel

    color: SystemColors.windowBackground

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TranscriptActions {
            objectName: "actionsRow"
            Layout.fillWidth: true
            Layout.margins: 8
            viewModel: root.viewModel
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: SystemColors.separator
        }
        TranscriptTab {
            objectName: "transcriptTab"
            Layout.fillWidth: true
            Layout.fillHeight: true
            viewModel: root.viewModel
        }
    }
}
