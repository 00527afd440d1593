pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts

// The rows of one of a brief's plain lists, each behind the list's symbol.
ColumnLayout {
    id: root

    required property list<string> entries
    required property string symbol

    spacing: 8

    Repeater {
        model: root.entries
        delegate: BriefListLabel {
            required property string modelData
            Layout.fillWidth: true
            text: modelData
            symbol: root.symbol
        }
    }
}
