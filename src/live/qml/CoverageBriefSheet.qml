// No `pragma ComponentBehavior: Bound`: Qt 6.4 then refuses to make the sheet from
// its Loader ("Cannot instantiate bound component outside its creation context").
import QtQuick
import Quillora.Live

// The brief sheet over `owner` while there is a panel to show; closing it reports
// `dismissed`, and the presenter lets the panel go.
Item {
    id: root

    property CoverageBriefPanel panel: null
    required property Window owner
    signal dismissed

    Loader {
        active: root.panel !== null
        sourceComponent: CoverageBriefView {
            transientParent: root.owner
            panel: root.panel
            onDismissed: root.dismissed()
            Component.onCompleted: show()
        }
    }
}
