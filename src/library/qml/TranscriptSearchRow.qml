pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// A transcript hit: its video or live stream (marked LIVE), then the segment's
// start and text.
ColumnLayout {
    id: root

    required property string sourceTitle
    required property bool isLive
    required property string time
    required property string text

    spacing: 4

    SearchSourceLine {
        Layout.fillWidth: true
        symbol: root.isLive ? "antenna.radiowaves.left.and.right" : "waveform"
        symbolColor: root.isLive ? SystemColors.red : ThemeManager.secondaryTextColor
        title: root.sourceTitle

        Label {
            objectName: "liveBadge"
            visible: root.isLive
            text: "LIVE"
            textFormat: Text.PlainText
            font.pixelSize: 9
            font.bold: true
            color: SystemColors.red
            leftPadding: 4
            rightPadding: 4
            topPadding: 1
            bottomPadding: 1
            background: Rectangle { radius: 3; color: Qt.alpha(SystemColors.red, 0.2) }
        }
    }
    HitTextLine {
        Layout.fillWidth: true
        time: root.time
        text: root.text
        lines: 3
    }
}
