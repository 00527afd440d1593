pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Player
import Quillora.Ui

// One note of the Notes timeline: its "[time]" button, its text, and while the
// pointer is over it the edit and delete icons. A double click on the text or the
// pencil edits the text in place. The row reports through its signals only.
Item {
    id: root
    objectName: "noteRow"

    required property string timeLabel
    required property string body
    property bool canDelete: true

    // The time button, or a single click on the text.
    signal tapped()
    // Saved with a changed, non-blank text; `newBody` is already trimmed.
    signal updated(string newBody)
    signal deleteRequested()

    property bool isEditing: false
    property string editText: ""
    readonly property bool isHovered: hover.hovered

    function beginEditing() {
        root.editText = root.body;
        root.isEditing = true;
        editor.forceActiveFocus();
        editor.cursorPosition = editor.length;
    }
    function save() {
        const edited = NoteRules.editedBody(root.editText, root.body);
        if (edited !== null && edited !== undefined)
            root.updated(edited);
        root.isEditing = false;
    }
    function cancel() {
        root.isEditing = false;
    }

    implicitHeight: line.implicitHeight + 4

    HoverHandler {
        id: hover
    }

    RowLayout {
        id: line
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 2
        spacing: 8

        Label {
            objectName: "timeButton"
            Layout.alignment: Qt.AlignTop
            Layout.minimumWidth: 50
            text: root.timeLabel
            textFormat: Text.PlainText
            font.family: "monospace"
            font.pixelSize: Typography.caption.pixelSize
            color: ThemeManager.accentTextColor
            topPadding: 2

            TapHandler {
                onTapped: root.tapped()
            }
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
        }

        Label {
            objectName: "noteBody"
            visible: !root.isEditing
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            text: root.body
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Typography.body
            color: ThemeManager.primaryTextColor

            MouseArea {
                anchors.fill: parent
                // A click waits out the double-click interval, so a double click
                // edits without seeking first.
                onClicked: singleClick.restart()
                onDoubleClicked: {
                    singleClick.stop();
                    root.beginEditing();
                }
            }
            Timer {
                id: singleClick
                interval: Qt.styleHints.mouseDoubleClickInterval
                onTriggered: root.tapped()
            }
        }

        // Keeps its width while empty, so the text does not reflow on hover.
        Item {
            objectName: "hoverBox"
            visible: !root.isEditing
            Layout.preferredWidth: 32
            Layout.minimumWidth: 32
            Layout.fillHeight: true

            Row {
                objectName: "hoverIcons"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                visible: root.isHovered

                ControlsBarButton {
                    objectName: "editNoteIcon"
                    padding: 0
                    implicitWidth: 13
                    implicitHeight: 13
                    symbol: "pencil"
                    symbolSize: Typography.caption2.pixelSize + 2
                    symbolColor: ThemeManager.secondaryTextColor
                    tooltip: "Edit note"
                    onClicked: root.beginEditing()
                }
                ControlsBarButton {
                    objectName: "deleteNoteIcon"
                    visible: root.canDelete
                    padding: 0
                    implicitWidth: 13
                    implicitHeight: 13
                    symbol: "trash"
                    symbolSize: Typography.caption2.pixelSize + 2
                    symbolColor: Qt.rgba(SystemColors.red.r, SystemColors.red.g, SystemColors.red.b, 0.8)
                    tooltip: "Delete note"
                    onClicked: root.deleteRequested()
                }
            }
        }

        ColumnLayout {
            objectName: "noteEditorColumn"
            visible: root.isEditing
            Layout.fillWidth: true
            spacing: 4

            TextArea {
                id: editor
                objectName: "noteEditor"
                Layout.fillWidth: true
                // One to five lines, then it scrolls.
                Layout.preferredHeight: Math.min(Math.max(contentHeight, fontMetrics.height),
                                                 5 * fontMetrics.height) + topPadding + bottomPadding
                text: root.editText
                onTextChanged: root.editText = text
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                placeholderText: "Edit note..."
                font: Typography.body
                background: Rectangle {
                    radius: 4
                    color: SystemColors.quaternaryFill
                    border.color: editor.activeFocus ? ThemeManager.accentColor : ThemeManager.borderColor
                }
                Keys.onReturnPressed: event => {
                    if (event.modifiers & Qt.ShiftModifier)
                        event.accepted = false;
                    else
                        root.save();
                }
                Keys.onEnterPressed: event => root.save()
                Keys.onEscapePressed: root.cancel()

                FontMetrics {
                    id: fontMetrics
                    font: Typography.body
                }
            }
            RowLayout {
                spacing: 8
                Button {
                    objectName: "saveEditButton"
                    text: "Save"
                    highlighted: true
                    font: Typography.caption
                    onClicked: root.save()
                }
                Button {
                    objectName: "cancelEditButton"
                    text: "Cancel"
                    font: Typography.caption
                    onClicked: root.cancel()
                }
            }
        }
    }
}
