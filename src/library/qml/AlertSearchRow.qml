pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// A live alert: its stream and the keyword in orange, then the text it was found in.
ColumnLayout {
    id: root

    required property string sourceTitle
    required property string keyword
    required property string text

    spacing: 4

    SearchSourceLine {
        Layout.fillWidth: true
        symbol: "exclamationmark.triangle.fill"
        symbolColor: SystemColors.orange
        title: root.sourceTitle

        Label {
            objectName: "alertKeyword"
            text: "\"" + root.keyword + "\""
            textFormat: Text.PlainText
            font.family: Typography.caption.family
            font.pixelSize: Typography.caption.pixelSize
            font.bold: true
            color: SystemColors.orange
        }
    }
    Label {
        objectName: "hitText"
        Layout.fillWidth: true
        text: root.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        font: Typography.body
        color: ThemeManager.primaryTextColor
    }
}
