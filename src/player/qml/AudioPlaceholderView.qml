pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Player
import Quillora.Ui

// The player area of an audio file, which has no picture: a waveform that moves
// while playing, the title with the file's artist and album, the progress with
// both times, and a hint at the controls. The host feeds it the player's time and
// state and makes the area a tap target. Why the file cannot play, when it
// cannot, stands across the top.
Rectangle {
    id: root

    required property url url
    required property string title
    required property real currentTime
    required property real duration
    required property bool isPlaying
    // Empty while nothing failed.
    required property string playbackFailure

    color: Qt.rgba(0, 0, 0, 0.95)

    AudioMetadataLoader {
        id: metadata
        url: root.url
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 24

        Item { Layout.fillHeight: true }

        WaveformSymbol {
            objectName: "waveform"
            Layout.alignment: Qt.AlignHCenter
            size: 64
            color: "#9a9a9a"
            animating: root.isPlaying
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            spacing: 4

            Label {
                objectName: "title"
                Layout.fillWidth: true
                // The file's own title tag names it best.
                text: metadata.title !== "" ? metadata.title : root.title
                textFormat: Text.PlainText
                font.pixelSize: Typography.title2.pixelSize
                font.bold: true
                color: "white"
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Label {
                objectName: "artist"
                Layout.fillWidth: true
                visible: metadata.artist !== ""
                text: metadata.artist
                textFormat: Text.PlainText
                font: Typography.callout
                color: "#a8a8a8"
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
            }
            Label {
                objectName: "album"
                Layout.fillWidth: true
                visible: metadata.album !== ""
                text: metadata.album
                textFormat: Text.PlainText
                font: Typography.caption
                color: "#7a7a7a"
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
            }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: true
            Layout.maximumWidth: 480
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            spacing: 4

            ProgressBar {
                id: bar
                objectName: "progress"
                Layout.fillWidth: true
                from: 0
                to: 1
                value: TimeText.progress(root.currentTime, root.duration)
                background: Rectangle {
                    implicitHeight: 4
                    radius: 2
                    color: "#3c3c3c"
                }
                contentItem: Item {
                    implicitHeight: 4
                    Rectangle {
                        width: parent.width * bar.visualPosition
                        height: parent.height
                        radius: 2
                        color: "#c8c8c8"
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Label {
                    objectName: "elapsed"
                    textFormat: Text.PlainText
                    text: TimeText.label(root.currentTime)
                    font: Typography.monospaced(Typography.caption)
                    color: "#a8a8a8"
                }
                Item { Layout.fillWidth: true }
                Label {
                    objectName: "total"
                    textFormat: Text.PlainText
                    text: TimeText.label(root.duration)
                    font: Typography.monospaced(Typography.caption)
                    color: "#a8a8a8"
                }
            }
        }

        Item { Layout.fillHeight: true }

        Label {
            objectName: "hint"
            textFormat: Text.PlainText
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 12
            text: qsTr("Audio file · Click anywhere to play/pause · %1 to capture a note").arg(KeyText.of("⌘↩"))
            font: Typography.caption2
            color: "#7a7a7a"
        }
    }

    PlaybackFailureBanner {
        objectName: "playbackFailureBanner"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        text: root.playbackFailure
    }
}
