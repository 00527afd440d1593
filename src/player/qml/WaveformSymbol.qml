pragma ComponentBehavior: Bound
import QtQuick

// A waveform of bars. While `animating`, the bars light up one after another, over
// and over; otherwise all stand at the same brightness.
Item {
    id: root

    property bool animating: false
    property color color: "#a0a0a0"
    property real size: 64

    implicitWidth: root.size
    implicitHeight: root.size

    Row {
        id: bars
        anchors.centerIn: parent
        spacing: root.size * 0.08

        property int lit: -1
        readonly property var heights: [0.35, 0.7, 1.0, 0.55, 0.85, 0.45, 0.25]

        Repeater {
            model: bars.heights
            Rectangle {
                required property real modelData
                required property int index
                width: root.size * 0.07
                height: root.size * modelData
                radius: width / 2
                anchors.verticalCenter: parent.verticalCenter
                color: root.color
                opacity: bars.lit < 0 || bars.lit === index ? 1.0 : 0.35
            }
        }

        Timer {
            interval: 140
            repeat: true
            running: root.animating
            onRunningChanged: if (!running) bars.lit = -1
            onTriggered: bars.lit = (bars.lit + 1) % bars.heights.length
        }
    }
}
