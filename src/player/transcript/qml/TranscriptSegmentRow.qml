pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quillora.Ui

// One segment of the transcript list: its start time and its text, highlighted
// while the playback position lies in it. A click asks to seek to its start.
Item {
    id: root

    required property string timeLabel
    required property string text
    required property bool isActive

    signal clicked()

    implicitHeight: row.implicitHeight + 4

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        radius: 4
        color: root.isActive ? Qt.rgba(SystemColors.accent.r, SystemColors.accent.g, SystemColors.accent.b, 0.1)
                             : "transparent"
    }

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 8

        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            objectName: "segmentTime"
            Layout.alignment: Qt.AlignTop
            Layout.minimumWidth: 45
            horizontalAlignment: Text.AlignRight
            text: root.timeLabel
            textFormat: Text.PlainText
            font: Typography.monospaced(Typography.caption)
            color: ThemeManager.accentTextColor
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            objectName: "segmentText"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            text: root.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Typography.body.family
            font.pixelSize: Typography.body.pixelSize
            font.weight: root.isActive ? Font.Medium : Font.Normal
            color: root.isActive ? SystemColors.label : SystemColors.secondaryLabel
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
