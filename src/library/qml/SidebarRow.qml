pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// One entry of the sidebar's list: a symbol, a name and an optional count badge,
// drawn highlighted while selected.
ItemDelegate {
    id: root

    required property string symbol
    property string badge: ""
    property bool selected: false

    implicitHeight: 28
    leftPadding: 12
    rightPadding: 10
    highlighted: selected
    background: Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        radius: 5
        color: root.selected ? Qt.alpha(ThemeManager.accentColor, 0.25)
                             : root.hovered ? SystemColors.quaternaryFill : "transparent"
    }
    contentItem: RowLayout {
        spacing: 6
        Icon {
            Layout.preferredWidth: 18
            name: root.symbol
            size: 15
            color: ThemeManager.accentColor
        }
        Label {
            Layout.fillWidth: true
            text: root.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: ThemeManager.primaryTextColor
        }
        Label {
            objectName: "badge"
            visible: root.badge !== ""
            text: root.badge
            textFormat: Text.PlainText
            font: Typography.caption
            color: ThemeManager.secondaryTextColor
            leftPadding: 6
            rightPadding: 6
            background: Rectangle { radius: height / 2; color: SystemColors.tertiaryFill }
        }
    }
}
