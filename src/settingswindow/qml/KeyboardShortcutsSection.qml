pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.SettingsWindow
import Quillora.Ui

// The switch of the two global hot keys. It only stores the choice: the keys are
// registered, or not, when Quillora next starts.
ColumnLayout {
    id: root

    property KeyboardShortcutsModel model: KeyboardShortcutsModel {}

    Layout.fillWidth: true
    spacing: 8

    SectionHeader {
        symbol: "keyboard"
        title: "Keyboard Shortcuts"
    }
    SectionCaption {
        text: "Global shortcuts work even when Quillora is in the background."
    }
    Switch {
        id: toggle
        objectName: "globalShortcutsSwitch"
        Layout.fillWidth: true
        // Also puts the style's indicator at the start of the row, not in its middle.
        text: "Enable global shortcuts"
        checked: root.model.enabled
        onToggled: root.model.enabled = toggle.checked
        // Two lines beside the indicator, where the style puts its one-line label.
        contentItem: Item {
            implicitWidth: toggleLabel.implicitWidth + toggle.indicator.width + toggle.spacing
            implicitHeight: toggleLabel.implicitHeight

            ColumnLayout {
                id: toggleLabel
                x: toggle.indicator.width + toggle.spacing
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2

                Label {
                    text: toggle.text
                    textFormat: Text.PlainText
                    font: Typography.body
                    color: ThemeManager.primaryTextColor
                }
                Label {
                    objectName: "shortcutKeysLine"
                    text: root.model.keysLine
                    textFormat: Text.PlainText
                    font: Typography.caption
                    color: ThemeManager.secondaryTextColor
                }
            }
        }
    }
    Label {
        text: "Changing this takes effect after you restart Quillora."
        textFormat: Text.PlainText
        font: Typography.caption2
        color: SettingsColors.tertiaryText
    }
}
