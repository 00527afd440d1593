pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Player
import Quillora.Ui

// The Transcript tab's controls in the side panel's actions row, at its trailing
// edge: progress while busy (with Cancel for an on-device run), "Transcribe" with
// the last status, or the segment count with the transcript menu.
RowLayout {
    id: root

    required property PlayerViewModel viewModel

    readonly property int content: presenter.content

    visible: presenter.content !== TranscriptActionsPresenter.Content.Nothing
    spacing: 8

    TranscriptActionsPresenter {
        id: presenter
        objectName: "transcriptActionsPresenter"
        viewModel: root.viewModel
    }

    Item { Layout.fillWidth: true }

    BusyIndicator {
        objectName: "transcriptBusy"
        visible: presenter.content === TranscriptActionsPresenter.Content.Busy
        running: visible
        // The style's padding would leave room for one dot only at this size.
        padding: 0
        Layout.preferredWidth: 18
        Layout.preferredHeight: 18
    }
    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        objectName: "transcriptBusyStatus"
        visible: presenter.content === TranscriptActionsPresenter.Content.Busy
        Layout.maximumWidth: root.width - 32 - (cancelButton.visible ? cancelButton.implicitWidth + root.spacing : 0)
        text: presenter.statusText
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font: Typography.caption
        color: SystemColors.secondaryLabel
    }
    Button {
        id: cancelButton
        objectName: "cancelTranscriptionButton"
        visible: presenter.canCancel
        text: "Cancel"
        font: Typography.caption
        Accessible.name: "Cancel the transcription"
        onClicked: presenter.cancel()
    }

    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        objectName: "transcribeStatus"
        visible: presenter.content === TranscriptActionsPresenter.Content.Transcribe
                 && presenter.statusText.length > 0
        Layout.fillWidth: true
        text: presenter.statusText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        elide: Text.ElideRight
        maximumLineCount: 2
        horizontalAlignment: Text.AlignRight
        font: Typography.caption
        color: SystemColors.secondaryLabel
    }
    Button {
        objectName: "transcribeButton"
        visible: presenter.content === TranscriptActionsPresenter.Content.Transcribe
        text: "Transcribe"
        font: Typography.caption
        onClicked: presenter.transcribe()
    }

    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        objectName: "segmentCount"
        visible: presenter.content === TranscriptActionsPresenter.Content.Segments
        text: presenter.countText
        textFormat: Text.PlainText
        font: Typography.caption
        color: SystemColors.secondaryLabel
    }
    ToolButton {
        id: menuButton
        objectName: "transcriptActionsMenu"
        visible: presenter.content === TranscriptActionsPresenter.Content.Segments
        flat: true
        contentItem: Icon {
            name: "ellipsis.circle"
            size: 14
            color: SystemColors.secondaryLabel
        }
        ToolTip.visible: hovered
        ToolTip.text: "Transcript actions"
        onClicked: actionsMenu.open()

        Menu {
            id: actionsMenu
            y: menuButton.height
            MenuItem {
                objectName: "clearTranscriptItem"
                text: "Clear && re-transcribe"
                palette.windowText: SystemColors.red
                palette.text: SystemColors.red
                icon.name: "trash"
                onTriggered: presenter.clearTranscript()
            }
        }
    }
}
