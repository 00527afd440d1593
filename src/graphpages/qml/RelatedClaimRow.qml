pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// A brief claim naming the entity, with a dot in its type's colour.
RowLayout {
    id: root

    required property string text
    required property color dotColor

    objectName: "relatedClaim"
    spacing: 6

    Rectangle {
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: 4
        implicitWidth: 6
        implicitHeight: 6
        radius: 3
        color: root.dotColor
    }
    Label {
        Layout.fillWidth: true
        text: root.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typography.caption
        color: ThemeManager.secondaryTextColor
    }
}
