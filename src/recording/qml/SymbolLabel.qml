pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quillora.Ui

// A symbol before a line of text that wraps beside it: a warning, a hint, a heading.
// Without a symbol it is the text alone.
RowLayout {
    id: root

    required property string symbol
    required property string text
    property font font: Typography.caption
    property color color: ThemeManager.primaryTextColor

    spacing: 6

    Icon {
        Layout.alignment: Qt.AlignTop
        visible: root.symbol !== ""
        // A name the symbol table knows even while hidden.
        name: root.symbol !== "" ? root.symbol : "checkmark.circle.fill"
        size: root.font.pixelSize + 2
        color: root.color
    }
    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Layout.fillWidth: true
        text: root.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: root.font
        color: root.color
    }
}
