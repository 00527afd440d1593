// No `pragma ComponentBehavior: Bound`: Qt 6.4 then refuses to make this file's
// inline components (a loader's, a list's delegate) when the page sits in a sheet.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.GraphPages
import Quillora.Ui

// The "Scope:" pop-up: a button showing the current scope, and the list of scopes
// (the whole library, each video, then each playlist) with separators between.
Button {
    id: root

    required property GraphPageModel model

    objectName: "scopePicker"
    Accessible.name: "Scope"
    Accessible.description: root.model.scopeTitle
    implicitWidth: Math.min(300, contentItem.implicitWidth + leftPadding + rightPadding)
    contentItem: RowLayout {
        spacing: 6
        Label {
            Layout.fillWidth: true
            text: root.model.scopeTitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: Typography.body
            color: ThemeManager.primaryTextColor
        }
        Icon { name: "chevron.down"; size: 12; color: ThemeManager.secondaryTextColor }
    }
    onClicked: entries.open()

    Popup {
        id: entries
        objectName: "scopeEntries"
        y: root.height
        width: 320
        height: Math.min(list.contentHeight + topPadding + bottomPadding, 420)
        padding: 4
        background: Rectangle {
            radius: 6
            color: ThemeManager.elevatedSurfaceColor
            border.color: ThemeManager.borderColor
        }

        ListView {
            id: list
            anchors.fill: parent
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: root.model.scopeEntries
            ScrollBar.vertical: ScrollBar {}
            delegate: ScopeEntry {
                width: list.width
                onChosen: row => {
                    root.model.chooseScope(row);
                    entries.close();
                }
            }
        }
    }
}
