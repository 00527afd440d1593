import QtQuick
import Quillora.Recording

// The session window's content: the setup page before the session starts, the live
// page while it records and saves, and over either the window picker while the
// session's mirror picks ("Choose Meeting Window…", "Video + audio", "Show the
// Meeting Window…"). Its pages are components a Loader makes, which Qt 6.4 refuses
// for bound components, hence no ComponentBehavior pragma here.
Item {
    id: root

    required property SessionModel model
    readonly property WindowPickerModel picker: root.model ? root.model.mirror.picker : null

    Loader {
        objectName: "sessionPage"
        anchors.fill: parent
        sourceComponent: !root.model || root.model.phase === SessionModel.Phase.setup ? setupPage : livePage
    }
    Component {
        id: setupPage
        SessionSetupView {
            model: root.model
        }
    }
    Component {
        id: livePage
        SessionLiveView {
            model: root.model
        }
    }

    // A mirror with a picker of another kind (the desktop's own) shows none here.
    Loader {
        objectName: "windowPickerLoader"
        active: root.picker !== null
        sourceComponent: pickerDialog
    }
    Component {
        id: pickerDialog
        WindowPickerDialog {
            picker: root.picker
            transientParent: root.Window.window
        }
    }
}
