pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Player
import Quillora.Ui

// What the Transcript tab shows without segments, by the kind of video: a hint and
// the subtitle import for a local file (or nothing open), a pointer to "Transcribe"
// for a video-service video, and the other ways once its captions could not be had.
Item {
    id: root

    required property int kind
    // A transcription or import is running: the row above shows its progress, so
    // no hint asks for one.
    property bool busy: false

    signal chooseSubtitleFile()
    signal chooseDownloadedVideo()
    signal pasteRequested()
    signal guideRequested()

    ColumnLayout {
        objectName: "localEmptyState"
        anchors.fill: parent
        visible: root.kind === TranscriptPresenter.EmptyState.LocalFile
        spacing: 16

        Item { Layout.fillHeight: true }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            objectName: "noTranscriptText"
            Layout.alignment: Qt.AlignHCenter
            text: root.busy ? "Making the transcript…" : "No transcript available"
            textFormat: Text.PlainText
            font: Typography.body
            color: SystemColors.tertiaryLabel
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            objectName: "transcribeHint"
            Layout.alignment: Qt.AlignHCenter
            visible: !root.busy
            text: "Click \"Transcribe\" to generate one"
            textFormat: Text.PlainText
            font: Typography.caption
            color: SystemColors.tertiaryLabel
        }
        Button {
            objectName: "importSubtitleButton"
            Layout.alignment: Qt.AlignHCenter
            flat: true
            font: Typography.caption
            palette.buttonText: SystemColors.accent
            text: "Import Subtitle File (.srt, .vtt, .ass)"
            onClicked: root.chooseSubtitleFile()
        }
        Item { Layout.fillHeight: true }
    }

    ColumnLayout {
        objectName: "youtubeHint"
        anchors.fill: parent
        visible: root.kind === TranscriptPresenter.EmptyState.YouTubeHint
        spacing: 12

        Item { Layout.fillHeight: true }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Layout.alignment: Qt.AlignHCenter
            text: "No transcript yet"
            textFormat: Text.PlainText
            font: Typography.body
            color: SystemColors.tertiaryLabel
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 320
            Layout.preferredWidth: Math.min(320, root.width - 32)
            text: "Click \"Transcribe\" above to try fetching public captions.\n"
                  + "Not every YouTube video has them \u2014 if not, you'll see other options."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font: Typography.caption
            color: SystemColors.secondaryLabel
        }
        Item { Layout.fillHeight: true }
    }

    CaptionFallbackOptions {
        objectName: "captionFallbackOptions"
        anchors.fill: parent
        visible: root.kind === TranscriptPresenter.EmptyState.CaptionFallback
        onChooseDownloadedVideo: root.chooseDownloadedVideo()
        onPasteRequested: root.pasteRequested()
        onGuideRequested: root.guideRequested()
        onChooseSubtitleFile: root.chooseSubtitleFile()
    }
}
