pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillora.App

// The toolbar's Export menu: the open video's notes, brief, transcript, chat and
// recording, each written by the window's export menu model.
Menu {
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
        onTriggered: root.exports.exportObsidianNote()
    }
    MenuItem {
        objectName: "exportAnkiItem"
        text: "Anki Flashcards (.txt)"
        onTriggered: root.exports.exportAnkiFlashcards()
    }
    MenuSeparator {}
    MenuItem {
        objectName: "exportTranscriptItem"
        text: "Transcript…"
        enabled: root.exports.canExportTranscript
        onTriggered: root.exports.exportTranscript()
    }
    MenuItem {
        objectName: "exportChatItem"
        text: "Chat…"
        enabled: root.exports.canExportChat
        onTriggered: root.exports.exportChat()
    }
    MenuItem {
        objectName: "exportRecordingItem"
        text: "Recording File…"
        // Absent, not only disabled, for videos that are not the application's recordings.
        visible: root.exports.showsRecordingFile
        height: visible ? implicitHeight : 0
        onTriggered: root.exports.exportRecordingFile()
    }
}
