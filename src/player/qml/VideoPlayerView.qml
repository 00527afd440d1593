pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Window
import QtMultimedia
import Quillora.Ui

// The picture of the local player, with no controls of its own but a small
// toggle that shows the picture alone on the whole screen; Escape brings it back.
// Why the file cannot play, when it cannot, stands across the top of the picture.
Item {
    id: root

    // The player model whose local player this view shows.
    required property QtObject player
    property bool fullScreen: false

    function showOn(output: VideoOutput) {
        root.player.attachVideoOutput(output);
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    VideoOutput {
        id: pageOutput
        objectName: "videoOutput"
        anchors.fill: parent
    }

    ToolButton {
        objectName: "fullScreenToggle"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 8
        contentItem: Icon {
            name: "arrow.up.left.and.arrow.down.right"
            size: 18
            color: "white"
        }
        opacity: hovered ? 1.0 : 0.7
        // Readable on any picture, bright or dark.
        background: Rectangle {
            implicitWidth: 32
            implicitHeight: 32
            radius: 6
            color: Qt.rgba(0, 0, 0, 0.55)
        }
        ToolTip.visible: hovered
        ToolTip.text: qsTr("Full Screen")
        onClicked: root.fullScreen = true
    }

    PlaybackFailureBanner {
        objectName: "playbackFailureBanner"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        text: root.player.playbackFailure
    }

    Window {
        id: fullScreenWindow
        objectName: "fullScreenWindow"
        color: "black"
        visibility: root.fullScreen ? Window.FullScreen : Window.Hidden
        onClosing: root.fullScreen = false

        VideoOutput {
            id: fullScreenOutput
            anchors.fill: parent
        }

        PlaybackFailureBanner {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            text: root.player.playbackFailure
        }

        Shortcut {
            sequences: [StandardKey.Cancel]
            onActivated: root.fullScreen = false
        }
    }

    onFullScreenChanged: root.showOn(root.fullScreen ? fullScreenOutput : pageOutput)
    Component.onCompleted: root.showOn(pageOutput)
}
