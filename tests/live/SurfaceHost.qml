import QtQuick
import Quillora.Live

// Two surfaces side by side over one player, as a tile and a thumbnail would be.
Rectangle {
    id: root

    required property LivePlayer player
    property bool rightShown: false

    width: 640
    height: 240
    color: "#303030"

    LiveVideoSurface {
        objectName: "left"
        player: root.player
        width: 320
        height: 240
    }

    Loader {
        objectName: "rightLoader"
        x: 320
        width: 320
        height: 240
        active: root.rightShown
        sourceComponent: LiveVideoSurface {
            objectName: "right"
            player: root.player
        }
    }
}
