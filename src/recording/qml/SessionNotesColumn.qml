pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Recording
import Quillora.Ui

// The live page's notes: the session's timed items, the model's error, the notes-only
// save once the recording failed, and the field for the next note. The page never
// puts the focus into the field itself.
ColumnLayout {
    id: root

    required property SessionModel model
    required property SessionLivePresenter presenter

    spacing: 0

    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Layout.margins: 12
        text: "Notes"
        textFormat: Text.PlainText
        font: Typography.headline
        color: ThemeManager.primaryTextColor
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: SystemColors.separator
    }
    ListView {
        id: list
        objectName: "itemList"
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        model: root.model.items
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        delegate: SessionItemRow {
            width: ListView.view.width
        }

        // Each new item brings the last one to the bottom edge, even after the person
        // scrolled up; not when the page first shows.
        NumberAnimation {
            id: scrollToEnd
            target: list
            property: "contentY"
            duration: 250
            easing.type: Easing.InOutQuad
        }
        Connections {
            target: root.model.items
            function onCountChanged() {
                if (list.count === 0)
                    return;
                list.forceLayout();
                scrollToEnd.to = Math.max(list.originY, list.originY + list.contentHeight - list.height);
                scrollToEnd.restart();
            }
        }
    }
    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        objectName: "liveError"
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        visible: root.model.error !== ""
        text: root.model.error
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typography.caption
        color: SystemColors.red
    }
    TintedButton {
        objectName: "saveNotesOnlyButton"
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Layout.topMargin: 6
        Layout.bottomMargin: 6
        visible: root.model.recordingFailed
        enabled: root.presenter.live
        text: "Save notes & screenshots without the recording"
        onClicked: root.presenter.saveNotesOnly()
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: SystemColors.separator
    }
    TextField {
        id: noteField
        objectName: "noteField"
        Accessible.name: "Note"
        Layout.fillWidth: true
        padding: 12
        background: null
        placeholderText: "Type a note — Enter to save"
        text: root.model.draft
        enabled: root.presenter.live
        onTextEdited: root.presenter.editDraft(noteField.text)
        onAccepted: root.presenter.commitDraft()
    }
}
