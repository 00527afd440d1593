pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// One key claim: its type badge, the claim and, when it has one, its time link.
RowLayout {
    id: root

    required property string text
    required property string type
    required property color badgeColor
    required property string linkText
    required property real seconds

    signal seekRequested(real seconds)

    spacing: 8

    BriefBadge {
        objectName: "claimBadge"
        label: root.type
        tint: root.badgeColor
        color: root.badgeColor
        minimumWidth: 65
    }
    ColumnLayout {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        spacing: 2

        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Layout.fillWidth: true
            text: root.text
            textFormat: Text.PlainText
            font: Typography.callout
            color: SystemColors.label
            wrapMode: Text.Wrap
        }
        BriefTimestampLink {
            objectName: "claimLink"
            visible: root.linkText !== ""
            linkText: root.linkText
            seconds: root.seconds
            onSeekRequested: seconds => root.seekRequested(seconds)
        }
    }
}
