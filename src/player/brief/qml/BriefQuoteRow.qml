pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// One notable quote in quotation marks, then who said it and its time link.
ColumnLayout {
    id: root

    required property string text
    required property string attribution
    required property string linkText
    required property real seconds

    signal seekRequested(real seconds)

    spacing: 4

    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Layout.fillWidth: true
        text: root.text
        textFormat: Text.PlainText
        font.family: Typography.callout.family
        font.pixelSize: Typography.callout.pixelSize
        font.italic: true
        color: SystemColors.label
        wrapMode: Text.Wrap
    }
    RowLayout {
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            visible: root.attribution !== ""
            text: root.attribution
            textFormat: Text.PlainText
            font: Typography.caption
            color: SystemColors.secondaryLabel
        }
        BriefTimestampLink {
            visible: root.linkText !== ""
            linkText: root.linkText
            seconds: root.seconds
            onSeekRequested: seconds => root.seekRequested(seconds)
        }
    }
}
