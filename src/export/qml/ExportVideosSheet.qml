pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillora.Export
import Quillora.Ui

// "Export as Quillora Pack": which of the library list's videos go into a pack.
// Shown over the page that holds it while `selection.presented`.
Popup {
    id: root

    required property ExportVideosSelection selection

    objectName: "exportVideosSheet"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 520
    height: 480
    modal: true
    focus: true
    padding: 20
    // Escape is the form's own Cancel.
    closePolicy: Popup.NoAutoClose

    background: Rectangle {
        radius: 10
        color: ThemeManager.elevatedSurfaceColor
        border.color: ThemeManager.borderColor
    }

    Connections {
        target: root.selection
        function onPresentedChanged() {
            if (root.selection.presented)
                root.open()
            else
                root.close()
        }
    }
    onClosed: root.selection.presented = false
    Component.onCompleted: if (root.selection.presented) root.open()

    contentItem: VideoChecklistForm {
        checklist: root.selection.videos
        title: root.selection.title
        note: root.selection.note
        selectAllTitle: root.selection.selectAllTitle
        confirmTitle: root.selection.exportButtonTitle
        onConfirmed: root.selection.confirm()
        onCancelled: root.selection.cancel()
    }
}
