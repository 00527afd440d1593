pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// What the graph area shows when the scope's graph has no entity.
Item {
    id: root

    objectName: "graphEmptyState"

    ColumnLayout {
        anchors.centerIn: parent
        width: root.width
        spacing: 8

        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "point.3.connected.trianglepath.dotted"
            size: 48
            color: ThemeManager.secondaryTextColor
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "No entities in graph yet"
            textFormat: Text.PlainText
            font: Typography.title3
            color: ThemeManager.secondaryTextColor
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Process videos with briefs to build the knowledge graph"
            textFormat: Text.PlainText
            font: Typography.caption
            color: SystemColors.tertiaryLabel
        }
    }
}
