pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillora.Ui

// The time of a claim or quote as a plain link, "[1:05]"; a click asks the host to
// seek to the stored time.
AbstractButton {
    id: root

    required property string linkText
    required property real seconds

    signal seekRequested(real seconds)

    padding: 0
    background: null
    contentItem: Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        text: root.linkText
        textFormat: Text.PlainText
        font: Typography.monospaced(Typography.caption)
        color: ThemeManager.accentTextColor
    }
    onClicked: root.seekRequested(root.seconds)
}
