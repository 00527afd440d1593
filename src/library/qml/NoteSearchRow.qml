pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts

// A note hit: its video's title, then the note's time and body.
ColumnLayout {
    id: root

    required property string sourceTitle
    required property string time
    required property string text

    spacing: 4

    SearchSourceLine {
        Layout.fillWidth: true
        symbol: "film"
        title: root.sourceTitle
    }
    HitTextLine {
        Layout.fillWidth: true
        time: root.time
        text: root.text
        lines: 2
    }
}
