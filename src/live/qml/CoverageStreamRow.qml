pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// One stream of a coverage: its title, and on the right its address, shortened in the middle.
Rectangle {
    id: root

    required property string title
    required property string sourceURL

    implicitHeight: row.implicitHeight + 8
    radius: 4
    color: Qt.rgba(ThemeManager.secondaryTextColor.r, ThemeManager.secondaryTextColor.g, ThemeManager.secondaryTextColor.b, 0.08)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 8
        Icon {
            name: "antenna.radiowaves.left.and.right"
            size: Typography.caption.pixelSize
            color: ThemeManager.secondaryTextColor
        }
        Label {
            text: root.title
            textFormat: Text.PlainText
            font: Typography.callout
            color: ThemeManager.primaryTextColor
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        Label {
            Layout.maximumWidth: 300
            text: root.sourceURL
            textFormat: Text.PlainText
            font.family: "monospace"
            font.pixelSize: Typography.caption2.pixelSize
            color: SystemColors.tertiaryLabel
            elide: Text.ElideMiddle
            maximumLineCount: 1
            horizontalAlignment: Text.AlignRight
        }
    }
}
