pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.App
import Quillora.Ui

// The Notes tab: the notes and captures of the open video in time order, a
// divider, then the note input.
ColumnLayout {
    id: root
    objectName: "notesTab"

    required property MainWindowController controller

    spacing: 0

    Item {
        objectName: "notesList"
        Layout.fillWidth: true
        Layout.fillHeight: true

        ColumnLayout {
            anchors.centerIn: parent
            width: parent.width - 32
            spacing: 8

            Icon {
                Layout.alignment: Qt.AlignHCenter
                name: "doc.text"
                size: 32
                color: ThemeManager.secondaryTextColor
            }
            Label {
                Layout.fillWidth: true
                text: "No notes yet"
                textFormat: Text.PlainText
                font: Typography.headline
                color: ThemeManager.primaryTextColor
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: ThemeManager.borderColor
    }

    Item {
        objectName: "noteInput"
        Layout.fillWidth: true
        implicitHeight: root.controller.noteInputHeight
    }
}
