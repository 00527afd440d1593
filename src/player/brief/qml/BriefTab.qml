pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Player
import Quillora.Ui

// The Brief tab of the side panel: the open video's brief, the progress of a run
// for it, or an empty state that says what is missing and offers the next step.
// The window hands in its player model, its pipeline and the brief it shows, and
// handles the two requests that change its own state.
Item {
    id: root

    required property PlayerViewModel viewModel
    required property ExtractionPipeline pipeline
    // The window's brief for the open video as a record map, or null.
    required property var displayedBrief
    required property bool hasAnyProvider

    signal switchToTranscriptRequested()
    signal openSettingsRequested()

    BriefTabPresenter {
        id: presenter
        objectName: "briefTabPresenter"
        viewModel: root.viewModel
        pipeline: root.pipeline
        displayedBrief: root.displayedBrief
        hasAnyProvider: root.hasAnyProvider
    }

    ColumnLayout {
        anchors.fill: parent
        visible: presenter.content === BriefTabPresenter.Content.Brief
        spacing: 0

        // A regenerate that failed says why above the brief it kept.
        Rectangle {
            objectName: "keptBriefFailure"
            Layout.fillWidth: true
            Layout.margins: 8
            visible: presenter.keptBriefFailure !== ""
            implicitHeight: failureRow.implicitHeight + 16
            radius: 6
            color: Qt.rgba(SystemColors.red.r, SystemColors.red.g, SystemColors.red.b, 0.14)
            border.color: Qt.rgba(SystemColors.red.r, SystemColors.red.g, SystemColors.red.b, 0.5)

            RowLayout {
                id: failureRow
                anchors.fill: parent
                anchors.margins: 8
                spacing: 8

                Icon {
                    Layout.alignment: Qt.AlignTop
                    name: "exclamationmark.triangle.fill"
                    size: 14
                    color: SystemColors.red
                }
                Text {
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    objectName: "keptBriefFailureText"
                    Layout.fillWidth: true
                    text: presenter.keptBriefFailure
                    textFormat: Text.PlainText
                    font: Typography.caption
                    color: ThemeManager.primaryTextColor
                    wrapMode: Text.Wrap
                }
            }
        }
        // Kept for the tab's life, so the open sections stay as the user left them.
        BriefView {
            objectName: "briefView"
            Layout.fillWidth: true
            Layout.fillHeight: true
            brief: root.displayedBrief
            onSeekRequested: seconds => root.viewModel.seek(seconds)
        }
    }

    ColumnLayout {
        objectName: "briefProgress"
        anchors.fill: parent
        visible: presenter.content === BriefTabPresenter.Content.Progress

        Item { Layout.fillHeight: true }
        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            running: parent.visible
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            objectName: "briefProgressStatus"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            text: presenter.runStatus
            textFormat: Text.PlainText
            font: Typography.caption
            color: SystemColors.secondaryLabel
        }
        Item { Layout.fillHeight: true }
    }

    ColumnLayout {
        objectName: "briefEmptyState"
        anchors.fill: parent
        anchors.margins: 16
        visible: presenter.content === BriefTabPresenter.Content.Empty
        spacing: 12

        Item { Layout.fillHeight: true }
        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "doc.text.magnifyingglass"
            size: 36
            color: SystemColors.secondaryLabel
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            objectName: "briefEmptyMessage"
            Layout.fillWidth: true
            text: presenter.emptyMessage
            textFormat: Text.PlainText
            font: Typography.body
            color: SystemColors.secondaryLabel
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            objectName: "briefEmptyTip"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: Math.min(320, parent.width)
            visible: presenter.emptyTip !== ""
            text: presenter.emptyTip
            textFormat: Text.PlainText
            font: Typography.caption
            color: SystemColors.tertiaryLabel
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Button {
            objectName: "briefEmptyButton"
            readonly property bool generates: presenter.emptyAction === BriefTabPresenter.EmptyAction.GenerateBrief
            Layout.alignment: Qt.AlignHCenter
            text: presenter.emptyButtonTitle
            font: generates ? Typography.body : Typography.caption
            enabled: !generates || presenter.generateEnabled
            onClicked: {
                switch (presenter.emptyAction) {
                case BriefTabPresenter.EmptyAction.GenerateBrief:
                    presenter.startBriefGeneration()
                    break
                case BriefTabPresenter.EmptyAction.SwitchToTranscript:
                    root.switchToTranscriptRequested()
                    break
                case BriefTabPresenter.EmptyAction.OpenSettings:
                    root.openSettingsRequested()
                    break
                }
            }
        }
        Item { Layout.fillHeight: true }
    }
}
