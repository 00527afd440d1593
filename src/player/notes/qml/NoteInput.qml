pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Player
import Quillora.Ui

// The note input under the Notes list: a resize handle, then the editor beside its
// "Save" button. Return in the focused editor saves through the window's key
// handler, Shift+Return types a line break, Ctrl+Return presses "Save".
ColumnLayout {
    id: root
    objectName: "noteInput"

    // The window's controller: noteText, noteFieldFocused and noteInputHeight are
    // bound, hasOpenVideo enables the editor; resizeNoteInput and saveNote are called.
    required property QtObject controller

    spacing: 0

    // Invisible but for its grip; dragging it up makes the editor taller.
    Item {
        objectName: "noteInputResizeHandle"
        Layout.fillWidth: true
        implicitHeight: 6

        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0.5, 0.5, 0.5, 0.01)
        }
        Rectangle {
            anchors.centerIn: parent
            width: 30
            height: 3
            radius: 1
            color: ThemeManager.secondaryTextColor
            opacity: 0.3
        }
        MouseArea {
            id: resizeDrag
            objectName: "noteInputResizeArea"

            // The press in window coordinates and the height then. The layout moves
            // the handle with the input's top edge a frame later, so each move
            // reports the pointer's movement since the handle's expected place.
            property real pressY: 0
            property real pressHeight: 0

            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.SizeVerCursor
            preventStealing: true
            onPressed: mouse => {
                resizeDrag.pressY = resizeDrag.mapToItem(null, mouse.x, mouse.y).y;
                resizeDrag.pressHeight = root.controller.noteInputHeight;
            }
            onPositionChanged: mouse => {
                if (!resizeDrag.pressed)
                    return;
                const moved = resizeDrag.mapToItem(null, mouse.x, mouse.y).y - resizeDrag.pressY;
                root.controller.resizeNoteInput(moved + root.controller.noteInputHeight - resizeDrag.pressHeight);
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 8
        Layout.rightMargin: 8
        Layout.bottomMargin: 8
        spacing: 8

        Rectangle {
            objectName: "noteEditorBox"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignBottom
            Layout.preferredHeight: root.controller.noteInputHeight
            radius: 6
            color: SystemColors.quaternaryFill
            clip: true

            ScrollView {
                anchors.fill: parent

                TextArea {
                    id: editor
                    objectName: "noteField"
                    Accessible.name: "Note"
                    text: root.controller.noteText
                    onTextChanged: {
                        if (text !== root.controller.noteText)
                            root.controller.noteText = text;
                    }
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    font: Typography.body
                    padding: 4
                    background: null
                    enabled: root.controller.hasOpenVideo
                    onActiveFocusChanged: root.controller.noteFieldFocused = activeFocus
                }
            }

            // Wider than the editor at the side panel's usual width: it wraps to two
            // lines, which fit the editor's least height with 4 points above and below,
            // and only a narrower panel cuts it short.
            Label {
                objectName: "notePlaceholder"
                visible: root.controller.noteText === ""
                x: 8
                y: 4
                width: parent.width - 16
                height: parent.height - 8
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                text: "Type a note... (" + KeyText.of("↩") + " to save, " + KeyText.of("⇧↩") + " for new line)"
                textFormat: Text.PlainText
                font: Typography.body
                color: SystemColors.tertiaryLabel
            }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignVCenter
            spacing: 4

            Button {
                id: saveButton
                objectName: "saveNoteButton"
                Layout.alignment: Qt.AlignHCenter
                text: "Save"
                font: Typography.caption
                // A click keeps the focus in the editor.
                focusPolicy: Qt.NoFocus
                enabled: root.controller.hasOpenVideo && !NoteRules.isBlank(root.controller.noteText)
                onClicked: root.controller.saveNote()
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: KeyText.of("↩")
                textFormat: Text.PlainText
                font: Typography.caption2
                color: SystemColors.tertiaryLabel
            }
        }
    }

    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        context: Qt.WindowShortcut
        enabled: saveButton.enabled
        onActivated: root.controller.saveNote()
    }

    // The window may ask for the focus too.
    Connections {
        target: root.controller
        function onNoteFieldFocusedChanged() {
            if (root.controller.noteFieldFocused && !editor.activeFocus)
                editor.forceActiveFocus();
        }
    }
}
