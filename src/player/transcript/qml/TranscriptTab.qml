pragma ComponentBehavior: Bound
import QtQuick
import Quillora.Player

// The side panel's Transcript tab: the transcript view of the window's player model.
Item {
    id: root

    required property PlayerViewModel viewModel

    TranscriptView {
        objectName: "transcriptView"
        anchors.fill: parent
        viewModel: root.viewModel
    }
}
