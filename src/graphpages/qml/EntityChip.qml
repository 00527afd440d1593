pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// A connected entity: a dot in its type's colour and its name; a click selects it.
AbstractButton {
    id: root

    required property string entityId
    required property string name
    required property color dotColor

    objectName: "entityChip"
    Accessible.name: root.name
    leftPadding: 8
    rightPadding: 8
    topPadding: 4
    bottomPadding: 4
    background: Rectangle { radius: 12; color: SystemColors.quaternaryFill }
    contentItem: RowLayout {
        spacing: 4
        Rectangle { implicitWidth: 6; implicitHeight: 6; radius: 3; color: root.dotColor }
        Label {
            text: root.name
            textFormat: Text.PlainText
            font: Typography.caption
            color: ThemeManager.primaryTextColor
        }
    }
}
