// No `pragma ComponentBehavior: Bound`: Qt 6.4 then refuses to make the symbol's
// loader component while the list sits in a popup.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.GraphPages
import Quillora.Ui

// One row of the scope list: a separator line, or an entry with its title on one
// line, a check mark when it is the scope shown and, for a playlist, its symbol.
ItemDelegate {
    id: root

    required property int index
    required property int kind
    required property string title
    required property string symbol
    required property bool current
    signal chosen(int row)

    readonly property bool isSeparator: root.kind === ScopeEntryListModel.Separator

    objectName: root.isSeparator ? "scopeSeparator" : "scopeEntry"
    enabled: !root.isSeparator
    Accessible.name: root.title
    implicitHeight: root.isSeparator ? 9 : 28
    padding: 0
    leftPadding: 8
    rightPadding: 8
    background: Rectangle {
        radius: 4
        color: root.hovered && !root.isSeparator ? ThemeManager.accentColor : "transparent"
    }
    contentItem: Item {
        Rectangle {
            visible: root.isSeparator
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: 1
            color: SystemColors.separator
        }
        RowLayout {
            visible: !root.isSeparator
            anchors.fill: parent
            spacing: 6
            Icon {
                Layout.preferredWidth: 14
                name: "checkmark"
                size: 12
                opacity: root.current ? 1 : 0
                color: root.hovered ? "white" : ThemeManager.primaryTextColor
            }
            Loader {
                active: root.symbol !== ""
                visible: active
                sourceComponent: Icon {
                    name: root.symbol
                    size: 14
                    color: root.hovered ? "white" : ThemeManager.secondaryTextColor
                }
            }
            Label {
                Layout.fillWidth: true
                text: root.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Typography.body
                color: root.hovered ? "white" : ThemeManager.primaryTextColor
            }
        }
    }
    onClicked: root.chosen(root.index)
}
