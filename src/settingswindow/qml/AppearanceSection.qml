pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quillora.SettingsWindow
import Quillora.Ui

// The four themes as cards. A click assigns the card's theme, also when it is the
// one in force; the manager stores it and restyles every window.
ColumnLayout {
    id: root

    Layout.fillWidth: true
    spacing: 12

    SectionTitle {
        text: "Appearance"
    }
    RowLayout {
        spacing: 16

        Repeater {
            model: ThemeCardPalette.themes

            ThemeCard {
                required property int modelData

                objectName: "themeCard" + ThemeCardPalette.name(modelData)
                // A one-line description must not lower its card below the others.
                Layout.alignment: Qt.AlignTop
                theme: modelData
                isSelected: ThemeManager.currentTheme === modelData
                onSelect: ThemeManager.currentTheme = modelData
            }
        }
    }
}
