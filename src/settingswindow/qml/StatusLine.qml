pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// A symbol and a caption in one colour: a section's short word on its state.
RowLayout {
    id: root

    required property string symbol
    required property string text
    required property color color
    property int maximumLineCount: 1
    property font textFont: Typography.caption

    Layout.fillWidth: true
    spacing: 4

    Icon {
        Layout.alignment: Qt.AlignTop
        name: root.symbol
        size: root.textFont.pixelSize
        color: root.color
    }
    Label {
        objectName: "statusText"
        Layout.fillWidth: true
        text: root.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        maximumLineCount: root.maximumLineCount
        elide: Text.ElideRight
        font: root.textFont
        color: root.color
    }
}
