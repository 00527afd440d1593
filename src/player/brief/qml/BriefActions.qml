pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Player
import Quillora.Ui

// The Brief tab's controls in the side panel's actions row: the progress of a run
// for the open video, or "Generate Brief", or "Regenerate" once there is a brief.
// The window shows the row only while `hasActions` is true.
RowLayout {
    id: root

    required property PlayerViewModel viewModel
    required property ExtractionPipeline pipeline
    required property var displayedBrief
    required property bool hasAnyProvider

    readonly property bool hasActions: presenter.rowShown

    spacing: 8

    BriefTabPresenter {
        id: presenter
        objectName: "briefActionsPresenter"
        viewModel: root.viewModel
        pipeline: root.pipeline
        displayedBrief: root.displayedBrief
        hasAnyProvider: root.hasAnyProvider
    }

    BusyIndicator {
        objectName: "briefRunIndicator"
        visible: presenter.rowControl === BriefTabPresenter.RowControl.RunProgress
        running: visible
        Layout.preferredWidth: 20
        Layout.preferredHeight: 20
    }
    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        objectName: "briefRunStatus"
        Layout.fillWidth: true
        visible: presenter.rowControl === BriefTabPresenter.RowControl.RunProgress
        text: presenter.runStatus
        textFormat: Text.PlainText
        font: Typography.caption
        color: SystemColors.secondaryLabel
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    Button {
        objectName: "generateBriefButton"
        visible: presenter.rowControl === BriefTabPresenter.RowControl.GenerateButton
        text: qsTr("Generate Brief")
        font: Typography.caption
        enabled: presenter.generateEnabled
        onClicked: presenter.startBriefGeneration()
    }
    Button {
        objectName: "regenerateBriefButton"
        visible: presenter.rowControl === BriefTabPresenter.RowControl.RegenerateButton
        text: qsTr("Regenerate")
        font: Typography.caption
        enabled: presenter.generateEnabled
        onClicked: presenter.regenerateBrief()
    }
}
