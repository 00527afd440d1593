pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.SettingsWindow
import Quillora.Ui

// One theme as a card: a sketch of a window in the theme's own colours, its name
// and its description. The colours are the card's own and never follow the theme
// in force; the selected card gets a border in its swatch colour.
AbstractButton {
    id: root

    // A ThemeManager theme.
    required property int theme
    required property bool isSelected

    // The card was clicked.
    signal select

    hoverEnabled: true
    onClicked: root.select()

    contentItem: ColumnLayout {
        spacing: 8

        Rectangle {
            objectName: "themePreview"
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 90
            implicitHeight: 60
            radius: 8
            color: ThemeCardPalette.background(root.theme)

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 8
                spacing: 4

                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 8
                    radius: 3
                    color: ThemeCardPalette.line(root.theme)
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 3

                    Rectangle {
                        implicitWidth: 20
                        implicitHeight: 20
                        radius: 2
                        color: ThemeCardPalette.swatch(root.theme)
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                        spacing: 2

                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: 3
                            radius: 1
                            color: ThemeCardPalette.line(root.theme)
                        }
                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: 3
                            radius: 1
                            color: ThemeCardPalette.line(root.theme)
                            opacity: 0.6
                        }
                    }
                }
                Item {
                    Layout.fillHeight: true
                }
            }
            // The selection mark, drawn inside the rounded outline.
            Rectangle {
                objectName: "themeSelectionBorder"
                anchors.fill: parent
                radius: 8
                color: "transparent"
                border.width: 2
                border.color: root.isSelected ? ThemeCardPalette.swatch(root.theme) : "transparent"

                Behavior on border.color {
                    ColorAnimation {
                        duration: 300
                        easing.type: Easing.InOutQuad
                    }
                }
            }
        }
        Label {
            objectName: "themeName"
            Layout.alignment: Qt.AlignHCenter
            text: ThemeCardPalette.name(root.theme)
            textFormat: Text.PlainText
            font.family: Typography.caption.family
            font.pixelSize: Typography.caption.pixelSize
            font.bold: true
            color: root.isSelected ? ThemeManager.primaryTextColor : ThemeManager.secondaryTextColor
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 90
            text: ThemeCardPalette.description(root.theme)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font: Typography.caption2
            color: SettingsColors.tertiaryText
        }
    }
}
