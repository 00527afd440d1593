pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// The ways to add a transcript when a video-service video has no public captions:
// download and open the file, paste a transcript (with the copy guide), or import a
// subtitle file.
ScrollView {
    id: root

    signal chooseDownloadedVideo()
    signal pasteRequested()
    signal guideRequested()
    signal chooseSubtitleFile()

    contentWidth: availableWidth
    ScrollBar.vertical.policy: ScrollBar.AsNeeded

    ColumnLayout {
        width: root.availableWidth - 32
        x: 16
        y: 16
        spacing: 16

        ColumnLayout {
            Layout.fillWidth: true
            Layout.bottomMargin: 4
            spacing: 4
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Layout.fillWidth: true
                text: "No public transcript on this video"
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Typography.headline
                color: SystemColors.label
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Layout.fillWidth: true
                text: "Pick how you'd like to add one \u2014 any path unlocks Brief, Synthesis, Chat, and Search."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Typography.caption
                color: SystemColors.secondaryLabel
            }
        }

        CaptionFallbackCard {
            objectName: "downloadCard"
            Layout.fillWidth: true
            symbol: "arrow.down.doc.fill"
            title: "Download & Import"
            description: "Save the YouTube video as MP4 (yt-dlp, 4K Video Downloader, or any browser extension), "
                         + "then drop it here. Best quality \u2014 runs entirely on your computer."
            primaryText: "Choose file\u2026"
            onPrimaryClicked: root.chooseDownloadedVideo()
        }

        CaptionFallbackCard {
            objectName: "pasteCard"
            Layout.fillWidth: true
            symbol: "doc.on.clipboard.fill"
            title: "Paste a Transcript"
            description: "Already have a transcript? Paste it from anywhere. YouTube's own \"Show transcript\" "
                         + "button works \u2014 see the guide."
            primaryText: "Paste Transcript\u2026"
            secondaryText: "How to copy from YouTube"
            onPrimaryClicked: root.pasteRequested()
            onSecondaryClicked: root.guideRequested()
        }

        Button {
            objectName: "importSubtitleLink"
            Layout.topMargin: 4
            flat: true
            font: Typography.caption
            palette.buttonText: SystemColors.accent
            contentItem: RowLayout {
                spacing: 4
                Icon {
                    name: "captions.bubble"
                    size: Typography.caption.pixelSize
                    color: SystemColors.accent
                }
                Text {
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    text: "Import subtitle file (.srt, .vtt, .ass)"
                    textFormat: Text.PlainText
                    font: Typography.caption
                    color: ThemeManager.accentTextColor
                }
            }
            onClicked: root.chooseSubtitleFile()
        }
    }
}
