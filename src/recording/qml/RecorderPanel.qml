pragma ComponentBehavior: Bound
import QtQuick
import Quillora.Recording
import Quillora.Ui

// The compact recorder's floating window: above other windows, without minimise or
// resize, as high as its content. Closing only hides it, and a
// recording goes on.
Window {
    id: root

    required property SessionRecorder recorder
    // A stop saved the recording as `path`.
    signal recorded(string path)

    title: "Record Session"
    flags: Qt.Tool | Qt.WindowStaysOnTopHint | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    width: 340
    minimumWidth: root.width
    maximumWidth: root.width
    // As high as the content, always: the notice gives way to a taller form, and
    // warnings come and go, and a fixed height would cut off the buttons.
    height: Math.ceil(view.implicitHeight)
    minimumHeight: root.height
    maximumHeight: root.height
    color: ThemeManager.elevatedSurfaceColor
    onClosing: close => {
        close.accepted = false;
        root.hide();
    }

    RecorderView {
        id: view
        objectName: "recorderView"
        anchors.fill: parent
        recorder: root.recorder
        onRecorded: path => root.recorded(path)
    }
}
