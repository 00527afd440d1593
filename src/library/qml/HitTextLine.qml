pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// The second line of a note or transcript hit: "[time]" in the accent colour, then
// the hit's text, cut after `lines` lines.
RowLayout {
    id: root

    required property string time
    required property string text
    required property int lines

    spacing: 8

    Label {
        Layout.alignment: Qt.AlignTop
        text: "[" + root.time + "]"
        textFormat: Text.PlainText
        font: Typography.monospaced(Typography.caption)
        color: ThemeManager.accentTextColor
    }
    Label {
        objectName: "hitText"
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        text: root.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        maximumLineCount: root.lines
        elide: Text.ElideRight
        font: Typography.body
        color: ThemeManager.primaryTextColor
    }
}
