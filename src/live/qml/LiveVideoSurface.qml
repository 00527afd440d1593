pragma ComponentBehavior: Bound

import QtQuick
import QtMultimedia
import Quillora.Live

// The picture of one live stream on black. While it is visible it takes the
// player's picture, so whichever view shows the stream needs no player of its own.
Rectangle {
    id: root

    property LivePlayer player: null
    // The player this surface registered with, so a replaced player is released.
    property LivePlayer registeredPlayer: null

    Accessible.role: Accessible.Graphic
    Accessible.name: "Stream picture"
    color: "black"

    function updateRegistration() {
        const wanted = root.visible ? root.player : null
        if (root.registeredPlayer && root.registeredPlayer !== wanted)
            root.registeredPlayer.releaseDisplaySink(output.videoSink)
        if (wanted)
            wanted.setDisplaySink(output.videoSink)
        root.registeredPlayer = wanted
    }

    onVisibleChanged: updateRegistration()
    onPlayerChanged: updateRegistration()
    Component.onCompleted: updateRegistration()
    Component.onDestruction: {
        if (root.registeredPlayer)
            root.registeredPlayer.releaseDisplaySink(output.videoSink)
    }

    VideoOutput {
        id: output
        objectName: "liveVideoOutput"
        anchors.fill: parent
        fillMode: VideoOutput.PreserveAspectFit
    }
}
