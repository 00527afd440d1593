pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// The last step's summary of the main keys, each written as this keyboard's keys.
Rectangle {
    id: root

    // The key column is as wide as its widest text ("Ctrl+Alt+Meta+S" is much wider
    // than a glyph), each key aligned to its trailing edge.
    readonly property var rows: [
        {"keys": "Space", "description": "Play / Pause"},
        {"keys": "↩", "description": "Save note at current timestamp"},
        {"keys": "⌘F", "description": "Search all notes"},
        {"keys": "⌘E", "description": "Export to Markdown"},
        {"keys": "←/→", "description": "Seek ±5 seconds"},
        {"keys": "⌃⌥⌘S", "description": "Capture frame"},
    ]

    implicitWidth: grid.implicitWidth + 32
    implicitHeight: grid.implicitHeight + 32
    radius: 8
    color: SystemColors.quaternaryLabel

    GridLayout {
        id: grid
        anchors.centerIn: parent
        columns: 2
        rowSpacing: 8
        columnSpacing: 8

        Repeater {
            model: root.rows
            Label {
                required property var modelData
                required property int index
                objectName: "shortcutKeys"
                Layout.row: index
                Layout.column: 0
                Layout.minimumWidth: 60
                Layout.alignment: Qt.AlignRight
                horizontalAlignment: Text.AlignRight
                text: KeyText.of(modelData.keys)
                textFormat: Text.PlainText
                font.family: "monospace"
                font.pixelSize: Typography.body.pixelSize
                color: ThemeManager.accentTextColor
            }
        }
        Repeater {
            model: root.rows
            Label {
                required property var modelData
                required property int index
                objectName: "shortcutDescription"
                Layout.row: index
                Layout.column: 1
                text: modelData.description
                textFormat: Text.PlainText
                font: Typography.body
                color: ThemeManager.secondaryTextColor
            }
        }
    }
}
