pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// One subject's tool palette, on or off: accent-coloured while enabled, grey while not.
Rectangle {
    id: root

    required property string name
    required property string icon
    required property bool isEnabled

    readonly property color tint: root.isEnabled ? ThemeManager.accentColor : ThemeManager.secondaryTextColor

    signal clicked

    Layout.fillWidth: true
    Layout.preferredWidth: 1 // the four columns share the width equally
    implicitHeight: tileContent.implicitHeight + 16
    radius: 8
    color: root.isEnabled
           ? Qt.rgba(ThemeManager.accentColor.r, ThemeManager.accentColor.g, ThemeManager.accentColor.b, 0.15)
           : "transparent"
    border.width: 1
    border.color: root.isEnabled
                  ? ThemeManager.accentColor
                  : Qt.rgba(ThemeManager.secondaryTextColor.r, ThemeManager.secondaryTextColor.g,
                            ThemeManager.secondaryTextColor.b, 0.3)

    ColumnLayout {
        id: tileContent
        anchors.centerIn: parent
        spacing: 6

        Icon {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredHeight: 20
            name: root.icon
            size: Typography.title3.pixelSize
            color: root.tint
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: root.name
            textFormat: Text.PlainText
            font: Typography.caption2
            color: root.tint
        }
    }
    TapHandler {
        onTapped: root.clicked()
    }
}
