pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.SettingsWindow
import Quillora.Ui

// The language the recogniser is told to expect: a preset, or a two-letter code
// typed into the field that the last entry opens.
ColumnLayout {
    id: root

    required property TranscriptionSettingsModel model

    Layout.fillWidth: true
    spacing: 8

    SectionHeader {
        symbol: "character.bubble"
        title: "Transcription Language"
    }
    SectionCaption {
        text: "Auto-detect works for clear speech but biases toward English on shorter clips. Pick a specific "
              + "language for the best results on non-English content."
    }
    ComboBox {
        id: picker

        // One step with the arrow keys, and a second one over the separator.
        function step(forward: bool) {
            forward ? picker.incrementCurrentIndex() : picker.decrementCurrentIndex()
            const at = picker.popup.visible ? picker.highlightedIndex : picker.currentIndex
            if (at === root.model.languageSeparatorRow)
                forward ? picker.incrementCurrentIndex() : picker.decrementCurrentIndex()
        }

        objectName: "languagePicker"
        Layout.preferredWidth: 280
        model: root.model.languages
        textRole: "label"
        currentIndex: root.model.selectedLanguageIndex
        onActivated: index => root.model.chooseLanguage(index)
        Keys.onUpPressed: picker.step(false)
        Keys.onDownPressed: picker.step(true)

        delegate: ItemDelegate {
            id: entry

            required property int index
            required property string label
            required property bool isSeparator

            width: ListView.view ? ListView.view.width : implicitWidth
            implicitHeight: entry.isSeparator ? 9 : implicitContentHeight + topPadding + bottomPadding
            enabled: !entry.isSeparator
            highlighted: picker.highlightedIndex === entry.index
            text: entry.label
            contentItem: Item {
                implicitWidth: entryText.implicitWidth
                implicitHeight: entry.isSeparator ? 1 : entryText.implicitHeight

                Rectangle {
                    visible: entry.isSeparator
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    height: 1
                    color: SystemColors.separator
                }
                Label {
                    id: entryText
                    visible: !entry.isSeparator
                    text: entry.label
                    textFormat: Text.PlainText
                    font: entry.font
                    color: entry.highlighted ? entry.palette.highlightedText : entry.palette.text
                }
            }
        }
    }
    RowLayout {
        visible: root.model.showsCustomCode
        spacing: 8

        TextField {
            objectName: "languageCodeField"
            Layout.preferredWidth: 120
            placeholderText: "e.g. tl, sw, fa"
            text: root.model.customLanguageCode
            onTextEdited: root.model.customLanguageCode = text
            onAccepted: root.model.applyCustomLanguageCode()
        }
        Button {
            objectName: "setLanguageCodeButton"
            text: "Set"
            enabled: root.model.canApplyCustomCode
            onClicked: root.model.applyCustomLanguageCode()
        }
    }
    Label {
        objectName: "languageCodeHint"
        Layout.fillWidth: true
        visible: root.model.showsCustomCode
        text: "Two-letter ISO 639-1 code (e.g. tl for Tagalog, sw for Swahili, fa for Persian)."
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typography.caption
        color: SettingsColors.tertiaryText
    }
}
