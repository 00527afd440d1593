pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillora.App

// The toolbar's Export menu: the open video's notes, brief, transcript, chat and
// recording, each written by the window's export menu model. An entry that asks
// for a file does so once the menu has closed, so the menu is not left drawn behind
// the dialog.
FittedMenu {
    id: root

    required property ExportMenu exports

    ShortcutMenuItem {
        objectName: "exportMarkdownItem"
        action: Action {
            text: "Markdown (.md)"
            shortcut: "Ctrl+E"
            enabled: root.exports.isEnabled
            onTriggered: root.exports.exportMarkdownNotes()
        }
    }
    MenuItem {
        objectName: "exportObsidianItem"
        text: "Obsidian (.md)"
        onTriggered: Qt.callLater(() => root.exports.exportObsidianNote())
    }
    MenuItem {
        objectName: "exportAnkiItem"
        text: "Anki Flashcards (.txt)"
        onTriggered: Qt.callLater(() => root.exports.exportAnkiFlashcards())
    }
    MenuSeparator {}
    MenuItem {
        objectName: "exportTranscriptItem"
        text: "Transcript…"
        enabled: root.exports.canExportTranscript
        onTriggered: Qt.callLater(() => root.exports.exportTranscript())
    }
    MenuItem {
        objectName: "exportChatItem"
        text: "Chat…"
        enabled: root.exports.canExportChat
        onTriggered: Qt.callLater(() => root.exports.exportChat())
    }
    MenuItem {
        objectName: "exportRecordingItem"
        text: "Recording File…"
        // Absent, not only disabled, for videos that are not the application's recordings.
        visible: root.exports.showsRecordingFile
        height: visible ? implicitHeight : 0
        onTriggered: Qt.callLater(() => root.exports.exportRecordingFile())
    }
}
