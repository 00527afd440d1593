pragma ComponentBehavior: Bound
import QtQuick
import Quillora.Ui
import Quillora.Live

// A stream's status dot: green while it plays, orange while it is lost, gray
// otherwise; a screen reader hears the same in words.
Rectangle {
    id: root

    required property LiveTabPresenter presenter
    property real diameter: 8

    Accessible.role: Accessible.Indicator
    Accessible.name: root.presenter.dotText
    implicitWidth: root.diameter
    implicitHeight: root.diameter
    width: root.diameter
    height: root.diameter
    radius: root.diameter / 2
    color: {
        switch (root.presenter.dot) {
        case LiveTabPresenter.Dot.Green:
            return SystemColors.green
        case LiveTabPresenter.Dot.Orange:
            return SystemColors.orange
        default:
            return SystemColors.gray
        }
    }
}
