pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillora.Ui

// A button drawn as a link: accent-coloured text without a frame.
AbstractButton {
    id: root

    property font titleFont: Typography.caption

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight
    hoverEnabled: true

    contentItem: Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        id: label
        text: root.text
        textFormat: Text.PlainText
        font.family: root.titleFont.family
        font.pixelSize: root.titleFont.pixelSize
        font.underline: root.hovered
        color: root.enabled ? ThemeManager.accentColor : ThemeManager.secondaryTextColor
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
