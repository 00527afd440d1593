pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// A small tinted label with its text centred: a claim's type or an entity's type.
Label {
    id: root

    required property string label
    required property color tint
    property real tintOpacity: 0.2
    property real minimumWidth: 0

    text: root.label
    textFormat: Text.PlainText
    font: Typography.caption2
    horizontalAlignment: Text.AlignHCenter
    leftPadding: 6
    rightPadding: 6
    topPadding: 2
    bottomPadding: 2
    Layout.alignment: Qt.AlignTop
    Layout.preferredWidth: Math.max(root.implicitWidth, root.minimumWidth)
    background: Rectangle {
        radius: 3
        color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, root.tintOpacity)
    }
}
