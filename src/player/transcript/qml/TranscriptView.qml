pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillora.Player
import Quillora.Ui

// The open video's transcript: every segment, the ones under the playback position
// highlighted and the first of them kept centred, a click seeking to a segment's
// start; without segments, the empty state with its paste sheet and copy guide.
Item {
    id: root

    required property PlayerViewModel viewModel
    property bool showPasteSheet: false
    property bool showYTGuide: false

    readonly property bool isEmpty: presenter.emptyState !== TranscriptPresenter.EmptyState.None

    TranscriptPresenter {
        id: presenter
        objectName: "transcriptPresenter"
        viewModel: root.viewModel
        onScrollToRowRequested: row => list.centreRow(row)
    }

    ListView {
        id: list
        objectName: "transcriptList"
        anchors.fill: parent
        anchors.topMargin: 4
        visible: !root.isEmpty
        clip: true
        model: presenter.segments
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        delegate: TranscriptSegmentRow {
            required property int index
            width: ListView.view.width
            onClicked: presenter.seekToRow(index)
        }

        NumberAnimation {
            id: centring
            target: list
            property: "contentY"
            duration: 200
            easing.type: Easing.InOutQuad
        }

        // Where positionViewAtIndex would put the row, reached in a 0.2 s ease.
        function centreRow(row: int) {
            centring.stop();
            const from = list.contentY;
            list.positionViewAtIndex(row, ListView.Center);
            const to = list.contentY;
            list.contentY = from;
            centring.from = from;
            centring.to = to;
            centring.start();
        }
    }

    TranscriptEmptyState {
        objectName: "transcriptEmptyState"
        anchors.fill: parent
        visible: root.isEmpty
        kind: presenter.emptyState
        busy: root.viewModel.isTranscriptionBusy
        onChooseSubtitleFile: presenter.chooseSubtitleFile()
        onChooseDownloadedVideo: presenter.chooseDownloadedVideo()
        onPasteRequested: root.showPasteSheet = true
        onGuideRequested: root.showYTGuide = true
    }

    // The sheets belong to the empty state: a filled transcript takes them away.
    Popup {
        objectName: "pasteSheet"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        padding: 0
        visible: root.showPasteSheet && root.isEmpty
        closePolicy: Popup.CloseOnEscape
        onClosed: root.showPasteSheet = false

        // Made anew for every presentation, so each starts with an empty text.
        contentItem: Loader {
            active: root.showPasteSheet
            sourceComponent: PasteTranscriptView {
                viewModel: root.viewModel
                onDismissed: root.showPasteSheet = false
            }
        }
    }

    Popup {
        objectName: "guideSheet"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        padding: 0
        visible: root.showYTGuide && root.isEmpty
        closePolicy: Popup.CloseOnEscape
        onClosed: root.showYTGuide = false

        contentItem: Loader {
            active: root.showYTGuide
            sourceComponent: YouTubeTranscriptGuide {
                onDismissed: root.showYTGuide = false
            }
        }
    }
}
