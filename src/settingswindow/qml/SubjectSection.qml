pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Capture
import Quillora.SettingsWindow
import Quillora.Ui

// The primary subject, which the capture tools hand to the AI as a hint, and the
// subjects whose notation palettes they offer. Each change is stored at once.
ColumnLayout {
    id: root

    property SubjectSettingsModel model: SubjectSettingsModel {}

    Layout.fillWidth: true
    spacing: 12

    SectionTitle {
        text: "Subject & Tools"
    }
    SectionCaption {
        text: "Select your primary subject. AI will prioritize detecting notation for this field."
    }
    RowLayout {
        spacing: 8

        Label {
            text: "Primary subject:"
            textFormat: Text.PlainText
            font: Typography.callout
            color: ThemeManager.primaryTextColor
        }
        ComboBox {
            id: picker
            objectName: "primarySubjectPicker"
            Layout.preferredWidth: 200
            model: SubjectListModel {}
            textRole: "name"
            currentIndex: root.model.primaryIndex
            onActivated: index => root.model.primaryIndex = index

            delegate: ItemDelegate {
                id: entry

                required property int index
                // The row's roles; "icon" would clash with the delegate's own property.
                required property var model

                width: ListView.view ? ListView.view.width : implicitWidth
                highlighted: picker.highlightedIndex === entry.index
                contentItem: RowLayout {
                    spacing: 6

                    Icon {
                        name: entry.model.icon
                        size: 14
                        color: entry.highlighted ? entry.palette.highlightedText : entry.palette.text
                    }
                    Label {
                        Layout.fillWidth: true
                        text: entry.model.name
                        textFormat: Text.PlainText
                        font: entry.font
                        color: entry.highlighted ? entry.palette.highlightedText : entry.palette.text
                    }
                }
            }
        }
    }
    Label {
        text: "Enabled tool palettes:"
        textFormat: Text.PlainText
        font: Typography.caption
        color: ThemeManager.secondaryTextColor
    }
    GridLayout {
        objectName: "subjectTiles"
        Layout.fillWidth: true
        columns: 4
        columnSpacing: 8
        rowSpacing: 8

        Repeater {
            model: SubjectListModel {}

            SubjectTile {
                required property var subject

                objectName: "subjectTile" + name
                onClicked: SubjectManager.setSubjectEnabled(subject, !isEnabled)
            }
        }
    }
}
