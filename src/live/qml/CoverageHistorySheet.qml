// No `pragma ComponentBehavior: Bound`: Qt 6.4 then refuses to make the page from its
// Loader ("Cannot instantiate bound component outside its creation context").
import QtQuick
import Quillora.Live

// The coverage history page over `owner` while `presented`, made afresh each time it
// opens, with the live page's monitor; closing it reports `dismissed`.
Item {
    id: root

    required property LiveMonitorService monitor
    required property Window owner
    property bool presented: false
    signal dismissed

    Loader {
        active: root.presented
        sourceComponent: CoverageHistoryView {
            transientParent: root.owner
            model: CoverageHistoryModel {
                monitor: root.monitor
            }
            onDismissed: root.dismissed()
            Component.onCompleted: show()
        }
    }
}
