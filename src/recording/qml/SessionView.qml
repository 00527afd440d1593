import QtQuick
import Quillora.Recording

// The session window's content: the setup page before the session starts, the live
// page while it records and saves. Its pages are components a Loader makes, which Qt
// 6.4 refuses for bound components, hence no ComponentBehavior pragma here.
Item {
    id: root

    required property SessionModel model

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
}
