pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts

// A section still to come: its title and a line saying what it will hold.
ColumnLayout {
    id: root

    required property string title
    required property string note

    Layout.fillWidth: true
    spacing: 8

    SectionTitle {
        text: root.title
    }
    SectionCaption {
        text: root.note
    }
}
