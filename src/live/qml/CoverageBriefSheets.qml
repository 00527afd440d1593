pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillora.Live

// What the live page's "Generate Brief" opens over the page: the brief sheet while
// the presenter holds a brief, and the "Brief generation failed" alert while it holds
// a failure. Placed inside the page's window, which the sheet stays over.
Item {
    id: root

    required property CoverageBriefPresenter presenter
    required property Window pageWindow

    CoverageBriefSheet {
        panel: root.presenter.briefPanel
        owner: root.pageWindow
        onDismissed: root.presenter.closeBrief()
    }

    SheetAlert {
        id: failure
        objectName: "briefFailedAlert"
        heading: "Brief generation failed"
        message: root.presenter.briefError
        onDismissed: root.presenter.clearBriefError()
    }
    Connections {
        target: root.presenter
        function onBriefErrorChanged() {
            if (root.presenter.hasBriefError)
                failure.open()
            else
                failure.close()
        }
    }
}
