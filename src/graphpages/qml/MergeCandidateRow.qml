pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// One entity of the merge sheet: its name, "aka" and up to three aliases, and its
// type in a capsule. The whole row answers a click.
ItemDelegate {
    id: root

    required property string entityId
    required property string name
    required property string aliasesText
    required property string type

    objectName: "mergeCandidateRow"
    Accessible.name: root.name
    padding: 6
    background: Rectangle {
        radius: 4
        color: root.hovered ? SystemColors.quaternaryFill : "transparent"
    }
    contentItem: RowLayout {
        spacing: 8
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: root.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: Typography.callout.family
                font.pixelSize: Typography.callout.pixelSize
                font.weight: Font.Medium
                color: ThemeManager.primaryTextColor
            }
            Label {
                Layout.fillWidth: true
                visible: root.aliasesText !== ""
                text: root.aliasesText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Typography.caption2
                color: ThemeManager.secondaryTextColor
            }
        }
        Label {
            leftPadding: 6
            rightPadding: 6
            topPadding: 2
            bottomPadding: 2
            text: root.type
            textFormat: Text.PlainText
            font: Typography.caption2
            color: ThemeManager.secondaryTextColor
            background: Rectangle {
                radius: height / 2
                color: Qt.rgba(ThemeManager.secondaryTextColor.r, ThemeManager.secondaryTextColor.g,
                               ThemeManager.secondaryTextColor.b, 0.15)
            }
        }
    }
}
