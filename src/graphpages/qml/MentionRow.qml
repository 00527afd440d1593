pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// One mention on a timeline card: its time, when it has one, and the text around it.
AbstractButton {
    id: root

    required property int index
    required property string timeText
    required property string contextText
    required property bool mentioned

    objectName: "mentionRow"
    Accessible.name: "Jump to this moment"
    Accessible.description: root.timeText !== "" ? root.timeText + " " + root.contextText : root.contextText
    ToolTip.visible: hovered
    ToolTip.text: "Jump to this moment"
    contentItem: RowLayout {
        spacing: 8
        Label {
            Layout.alignment: Qt.AlignTop
            Layout.minimumWidth: 50
            visible: root.timeText !== ""
            text: root.timeText
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            font: Typography.monospaced(Typography.caption)
            color: ThemeManager.accentTextColor
        }
        Label {
            Layout.alignment: Qt.AlignTop
            Layout.fillWidth: true
            text: root.contextText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Typography.caption
            color: root.mentioned ? SystemColors.tertiaryLabel : ThemeManager.secondaryTextColor
        }
        Icon {
            Layout.alignment: Qt.AlignTop
            name: "arrow.right.circle"
            size: Typography.caption2.pixelSize
            color: SystemColors.tertiaryLabel
        }
    }
}
