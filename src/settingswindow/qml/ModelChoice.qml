pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.SettingsWindow
import Quillora.Ui

// The model a provider with a key asks: the models its service lists, the default
// marked, or any name typed and confirmed with Return. Under the provider's key block.
ColumnLayout {
    id: root

    required property ProviderModelChoice choice

    Layout.fillWidth: true
    spacing: 4

    RowLayout {
        spacing: 8

        Label {
            text: "Model"
            textFormat: Text.PlainText
            font: Typography.caption
            color: ThemeManager.secondaryTextColor
        }
        ComboBox {
            id: picker

            objectName: "modelPicker"
            Layout.preferredWidth: 320
            editable: true
            model: root.choice.choices
            currentIndex: root.choice.choices.indexOf(root.choice.current)
            editText: root.choice.current
            Accessible.name: root.choice.title + " model"
            onActivated: index => root.choice.choose(picker.textAt(index))
            onAccepted: root.choice.choose(picker.editText)

            Connections {
                target: root.choice
                // A choice kept elsewhere, or the list filled in, shows what is kept.
                function onCurrentChanged() { picker.editText = root.choice.current }
            }
        }
    }
    SectionCaption {
        objectName: "modelStatus"
        visible: text.length > 0
        text: root.choice.status
    }
}
