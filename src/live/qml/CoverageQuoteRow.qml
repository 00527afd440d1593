pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// One quote of a coverage: the stream it came from, and at most three lines of it.
Rectangle {
    id: root

    required property string streamTitle
    required property string text

    implicitHeight: column.implicitHeight + 16
    radius: 4
    color: Qt.rgba(ThemeManager.secondaryTextColor.r, ThemeManager.secondaryTextColor.g, ThemeManager.secondaryTextColor.b, 0.08)

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 8
        spacing: 2
        Label {
            Layout.fillWidth: true
            text: root.streamTitle
            textFormat: Text.PlainText
            font.family: Typography.caption.family
            font.pixelSize: Typography.caption.pixelSize
            font.bold: true
            color: ThemeManager.secondaryTextColor
            elide: Text.ElideRight
        }
        Label {
            Layout.fillWidth: true
            text: root.text
            textFormat: Text.PlainText
            font: Typography.callout
            color: ThemeManager.primaryTextColor
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
    }
}
