// No `pragma ComponentBehavior: Bound`: Qt 6.4 then refuses to make the player
// views below from the Loader, outside their creation context.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.App
import Quillora.Player
import Quillora.Ui

// The left column: the player area with its caption line, the capture strip and
// the controls bar. The whole column takes dropped files.
Rectangle {
    id: root

    required property MainWindowController controller

    color: ThemeManager.backgroundColor

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            id: playerArea
            objectName: "playerArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            Loader {
                id: playerView
                objectName: "playerView"
                anchors.fill: parent
                sourceComponent: {
                    switch (root.controller.playerArea) {
                    case MainWindowController.WebPlayer:
                        return webPlayer;
                    case MainWindowController.AudioPlaceholder:
                        return audioPlaceholder;
                    case MainWindowController.VideoPlayer:
                        return videoPlayer;
                    default:
                        return home;
                    }
                }
            }

            Label {
                objectName: "captionLine"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 12
                width: Math.min(implicitWidth, parent.width - 24)
                visible: root.controller.showsCaption
                text: root.controller.currentCaptionText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: Typography.body.pixelSize
                font.weight: Font.Medium
                color: "white"
                leftPadding: 12
                rightPadding: 12
                topPadding: 6
                bottomPadding: 6
                background: Rectangle {
                    radius: 6
                    color: Qt.rgba(0, 0, 0, 0.7)
                }
            }
        }

        // The strip of captured frames, while there are any.
        VisualTimelineView {
            objectName: "captureStripSlot"
            Layout.fillWidth: true
            visible: root.controller.viewModel.capturedFrames.rowCount() > 0
            viewModel: root.controller.viewModel
        }

        ControlsBar {
            objectName: "controlsBarSlot"
            Layout.fillWidth: true
            viewModel: root.controller.viewModel
            isTheaterMode: root.controller.isTheaterMode
            onTheaterModeToggled: root.controller.toggleTheaterMode()
        }
    }

    DropArea {
        objectName: "dropArea"
        anchors.fill: parent
        onEntered: drag => root.controller.isDragOver = drag.hasUrls
        onExited: root.controller.isDragOver = false
        onDropped: drop => {
            root.controller.isDragOver = false;
            if (root.controller.handleDrop(drop.urls))
                drop.accept(Qt.CopyAction);
        }
    }

    Component {
        id: home
        HomeView {
            highlighted: root.controller.isDragOver
        }
    }

    Component {
        id: webPlayer
        YouTubePlayerArea {
            objectName: "webPlayerSlot"
            videoId: root.controller.viewModel.videoSource.videoId
            viewModel: root.controller.viewModel
            browserOpener: BrowserOpener {}
        }
    }

    Component {
        id: audioPlaceholder
        AudioPlaceholderView {
            url: root.controller.viewModel.videoSource.url
            title: root.controller.audioTitle
            currentTime: root.controller.viewModel.currentTime
            duration: root.controller.viewModel.duration
            isPlaying: root.controller.viewModel.isPlaying
            playbackFailure: root.controller.viewModel.playbackFailure

            TapHandler {
                onTapped: root.controller.viewModel.togglePlayPause()
            }
        }
    }

    Component {
        id: videoPlayer
        Item {
            // Under the picture, so the picture's own toggle keeps its clicks.
            TapHandler {
                onTapped: root.controller.viewModel.togglePlayPause()
            }
            VideoPlayerView {
                anchors.fill: parent
                player: root.controller.viewModel
            }
        }
    }
}
