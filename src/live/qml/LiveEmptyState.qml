pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// What a live sheet shows with nothing in it: a symbol, a title and a hint, centred.
ColumnLayout {
    id: root

    required property string symbol
    required property string title
    required property string hint

    spacing: 8

    Item { Layout.fillHeight: true }
    Icon {
        Layout.alignment: Qt.AlignHCenter
        name: root.symbol
        size: 40
        color: SystemColors.tertiaryLabel
    }
    Label {
        objectName: "emptyTitle"
        Layout.alignment: Qt.AlignHCenter
        text: root.title
        textFormat: Text.PlainText
        color: ThemeManager.secondaryTextColor
    }
    Label {
        objectName: "emptyHint"
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        horizontalAlignment: Text.AlignHCenter
        text: root.hint
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typography.caption
        color: SystemColors.tertiaryLabel
    }
    Item { Layout.fillHeight: true }
}
