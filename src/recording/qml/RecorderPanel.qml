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
    color: ThemeManager.elevatedSurfaceColor
    Component.onCompleted: root.fitContent()

    // As high as the content, always: the notice gives way to a taller form, and
    // warnings come and go, and a fixed height would push Stop out of the window. The
    // window manager holds a window to its size limits, so the limit in the way moves
    // first: the maximum before growing, the minimum before shrinking. (Bound to each
    // other, the new height came before the new limits and was held to the old ones.)
    function fitContent() {
        const fitting = Math.ceil(view.implicitHeight);
        if (fitting >= root.height) {
            root.maximumHeight = fitting;
            root.height = fitting;
            root.minimumHeight = fitting;
        } else {
            root.minimumHeight = fitting;
            root.height = fitting;
            root.maximumHeight = fitting;
        }
    }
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
        onImplicitHeightChanged: root.fitContent()
    }
}
