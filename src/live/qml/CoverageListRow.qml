pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// One coverage in the history's list: a green dot while it runs and a grey one once
// it has ended, its name, and when it started.
ItemDelegate {
    id: root

    required property string coverageId
    required property string name
    required property bool running
    required property string startedText
    required property bool selected

    Accessible.name: root.name
    Accessible.description: root.running ? "Running" : "Ended"
    width: ListView.view ? ListView.view.width : implicitWidth
    highlighted: root.selected
    topPadding: 6
    bottomPadding: 6
    leftPadding: 12
    rightPadding: 12

    contentItem: ColumnLayout {
        spacing: 2
        RowLayout {
            spacing: 4
            Rectangle {
                objectName: "statusDot"
                implicitWidth: 6
                implicitHeight: 6
                radius: 3
                color: root.running ? SystemColors.green : SystemColors.gray
                // Kept visible on the selection's colour.
                border.width: root.highlighted ? 1 : 0
                border.color: root.palette.highlightedText
            }
            Label {
                Layout.fillWidth: true
                text: root.name
                textFormat: Text.PlainText
                font.family: Typography.subheadline.family
                font.pixelSize: Typography.subheadline.pixelSize
                font.bold: true
                color: root.highlighted ? root.palette.highlightedText : ThemeManager.primaryTextColor
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        Label {
            text: root.startedText
            textFormat: Text.PlainText
            font: Typography.caption2
            color: root.highlighted ? root.palette.highlightedText : SystemColors.tertiaryLabel
            opacity: root.highlighted ? 0.8 : 1
        }
    }
}
