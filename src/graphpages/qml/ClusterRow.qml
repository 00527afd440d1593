pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// One topic cluster of the tension map: its classification, topic and counts with
// the user's decision, then its first three claims; dimmed when excluded.
Item {
    id: root

    required property int index
    required property string clusterId
    required property string badgeText
    required property color badgeColor
    required property string topic
    required property string countsText
    required property var previewTitles
    required property var previewTexts
    required property string moreText
    required property int decisionIndex
    required property real rowOpacity
    signal decisionChosen(int row, int choice)

    objectName: "clusterRow"
    implicitHeight: column.implicitHeight + 8 + 16

    ColumnLayout {
        id: column
        x: 16
        y: 4 + 8
        width: root.width - 32
        spacing: 6
        opacity: root.rowOpacity

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Label {
                objectName: "classificationBadge"
                leftPadding: 6
                rightPadding: 6
                topPadding: 2
                bottomPadding: 2
                text: root.badgeText
                textFormat: Text.PlainText
                font: Typography.caption2
                color: root.badgeColor
                background: Rectangle {
                    radius: 3
                    color: Qt.rgba(root.badgeColor.r, root.badgeColor.g, root.badgeColor.b, 0.2)
                }
            }
            Label {
                text: root.topic
                textFormat: Text.PlainText
                font.family: Typography.callout.family
                font.pixelSize: Typography.callout.pixelSize
                font.bold: true
                color: ThemeManager.primaryTextColor
            }
            Label {
                text: root.countsText
                textFormat: Text.PlainText
                font: Typography.caption
                color: ThemeManager.secondaryTextColor
            }
            Item { Layout.fillWidth: true }
            ComboBox {
                objectName: "decisionPicker"
                Layout.preferredWidth: 100
                font: Typography.caption
                model: ["Keep", "Merge", "Contrast", "Exclude"]
                currentIndex: root.decisionIndex
                onActivated: choice => root.decisionChosen(root.index, choice)
            }
        }
        Repeater {
            model: root.previewTitles.length
            RowLayout {
                id: claimLine
                required property int index
                Layout.fillWidth: true
                spacing: 6
                Label {
                    Layout.alignment: Qt.AlignTop
                    Layout.maximumWidth: 120
                    text: root.previewTitles[claimLine.index]
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Typography.caption
                    color: SystemColors.blue
                }
                Label {
                    Layout.alignment: Qt.AlignTop
                    Layout.fillWidth: true
                    text: root.previewTexts[claimLine.index]
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font: Typography.caption
                    color: ThemeManager.secondaryTextColor
                }
            }
        }
        Label {
            objectName: "moreClaims"
            visible: root.moreText !== ""
            text: root.moreText
            textFormat: Text.PlainText
            font: Typography.caption2
            color: SystemColors.tertiaryLabel
        }
    }
    Rectangle { anchors.bottom: parent.bottom; x: 16; width: parent.width - 32; height: 1; color: SystemColors.separator }
}
