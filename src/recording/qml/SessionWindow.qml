pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillora.Recording
import Quillora.Ui

// The meeting-session window: one session beside the meeting. Closing it asks its
// controller, which may answer with a question shown here.
Window {
    id: root

    required property SessionWindowController controller

    title: "Session"
    width: 1100
    height: 700
    minimumWidth: 820
    minimumHeight: 520
    color: ThemeManager.backgroundColor

    onClosing: (close) => { close.accepted = root.controller.confirmSessionClose() }

    // Ctrl+Q here: the application decides, as from its menu.
    Shortcut {
        sequence: "Ctrl+Q"
        context: Qt.WindowShortcut
        onActivated: root.controller.requestApplicationQuit()
    }

    SessionView {
        anchors.fill: parent
        model: root.controller.model
    }

    SessionCloseQuestion {
        objectName: "endSessionQuestion"
        shown: root.controller.question === SessionWindowController.EndSession
        message: "End this session?"
        informativeText: "The recording, your notes and captures will be saved to your library."
        // "&&" is one "&": a single one would mark a shortcut letter.
        buttons: ["Stop && Save", "Keep Recording"]
        onAnswered: (button) => root.controller.answer(button)
    }

    SessionCloseQuestion {
        objectName: "saveNotesQuestion"
        shown: root.controller.question === SessionWindowController.SaveNotes
        message: "The recording couldn't be saved"
        informativeText: "Your notes, key moments and screenshots can still be saved to your library (without audio)."
        buttons: ["Save Notes && Screenshots", "Discard", "Cancel"]
        onAnswered: (button) => root.controller.answer(button)
    }
}
