pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One choice among a few ("Link", "Zoom ID", "Teams ID"): a row of exclusive buttons,
// one per label. It shows `currentIndex` and reports a click on another button
// through `activated`; the owner decides what becomes current.
RowLayout {
    id: root

    // The buttons' texts, in order.
    required property var labels
    property int currentIndex: -1

    signal activated(int index)

    spacing: 0

    ButtonGroup {
        id: group
    }
    Repeater {
        model: root.labels

        Button {
            required property int index
            required property string modelData

            objectName: "segment" + index
            text: modelData
            checkable: true
            checked: index === root.currentIndex
            // The style's pressed-in look is too faint to tell which one is current.
            highlighted: checked
            leftPadding: 12
            rightPadding: 12
            ButtonGroup.group: group
            onClicked: {
                if (index !== root.currentIndex)
                    root.activated(index)
            }
        }
    }
}
