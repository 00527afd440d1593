pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillora.Ui

// One topic under the overview.
Label {
    id: root

    required property string topic

    text: root.topic
    textFormat: Text.PlainText
    font: Typography.caption
    color: SystemColors.label
    leftPadding: 8
    rightPadding: 8
    topPadding: 4
    bottomPadding: 4
    background: Rectangle {
        radius: 4
        color: Qt.rgba(SystemColors.accent.r, SystemColors.accent.g, SystemColors.accent.b, 0.15)
    }
}
