// No `pragma ComponentBehavior: Bound`: Qt 6.4 then refuses to make the rows below
// from their Loader, outside their creation context.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Player
import Quillora.Ui

// The Notes tab: the notes and captures of the open video in time order, a
// divider, then the note input.
ColumnLayout {
    id: root
    objectName: "notesTab"

    // The window's controller: its viewModel and hasOpenVideo are read; the note
    // input binds the rest.
    required property QtObject controller
    readonly property QtObject viewModel: root.controller.viewModel

    spacing: 0

    TimelineModel {
        id: timeline
        viewModel: root.controller.viewModel
    }

    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true

        ListView {
            id: list
            objectName: "notesList"
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            anchors.topMargin: 6
            visible: timeline.count > 0
            clip: true
            spacing: 6
            model: timeline
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
                id: scrollBar
            }

            delegate: Item {
                id: entry

                required property string itemId
                required property bool isNote
                required property string recordId
                required property double timestampSeconds
                required property string timeLabel
                required property string body
                required property url imageUrl
                required property string annotation
                required property string ocrText
                required property CaptureEditState editState

                objectName: entry.itemId
                // Clear of the scroll bar, which would take the clicks on the row's icons.
                width: ListView.view.width - scrollBar.width
                implicitHeight: row.item ? row.item.implicitHeight : 0

                Loader {
                    id: row
                    width: parent.width
                    sourceComponent: entry.isNote ? noteRow : captureRow
                }

                Component {
                    id: noteRow
                    NoteRow {
                        timeLabel: entry.timeLabel
                        body: entry.body
                        onTapped: root.viewModel.seek(entry.timestampSeconds)
                        onUpdated: newBody => root.viewModel.updateNote(entry.recordId, newBody)
                        onDeleteRequested: root.viewModel.deleteNote(entry.recordId)
                    }
                }
                Component {
                    id: captureRow
                    CaptureRow {
                        timeLabel: entry.timeLabel
                        imageUrl: entry.imageUrl
                        annotation: entry.annotation
                        ocrText: entry.ocrText
                        editState: entry.editState
                        onTapped: root.viewModel.seek(entry.timestampSeconds)
                    }
                }

                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: contextMenu.popup()
                }
                Menu {
                    id: contextMenu
                    objectName: "rowContextMenu"
                    MenuItem {
                        objectName: "editMenuItem"
                        text: "Edit"
                        onTriggered: row.item.beginEditing()
                    }
                    MenuItem {
                        text: "Delete"
                        palette.text: SystemColors.red
                        palette.windowText: SystemColors.red
                        onTriggered: {
                            if (entry.isNote)
                                root.viewModel.deleteNote(entry.recordId);
                            else
                                root.viewModel.deleteCapturedFrame(entry.recordId);
                        }
                    }
                }
            }
        }

        ColumnLayout {
            objectName: "notesEmptyState"
            anchors.centerIn: parent
            width: parent.width - 32
            visible: timeline.count === 0
            spacing: 8

            Label {
                Layout.fillWidth: true
                text: "No notes yet"
                textFormat: Text.PlainText
                font: Typography.body
                color: SystemColors.tertiaryLabel
                horizontalAlignment: Text.AlignHCenter
            }
            Label {
                objectName: "notesEmptyHint"
                Layout.fillWidth: true
                visible: root.controller.hasOpenVideo
                text: "Type below and press " + KeyText.of("⌘↩") + " to save"
                textFormat: Text.PlainText
                font: Typography.caption
                color: SystemColors.tertiaryLabel
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
        }
    }

    CaptureSheetHost {
        editState: timeline.sheetState
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: ThemeManager.borderColor
    }

    NoteInput {
        Layout.fillWidth: true
        controller: root.controller
    }
}
