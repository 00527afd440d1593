// No `pragma ComponentBehavior: Bound`: Qt 6.4 then refuses to make the uninstall sheet from
// the Loader's inline component.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.SettingsWindow
import Quillora.Ui

// The settings page, in the settings window and in the main window's Settings
// sheet: a header over one scrolling column of every section, in a fixed order.
// Nothing waits for an Apply: each control stores its setting as it changes; only
// the key fields wait for their button. Made afresh at every presentation, so the
// fields, the confirmation line and the pickers start from what is stored.
Item {
    id: root

    // Tests give their own; the page otherwise asks the desktop keyring.
    property ProviderKeysModel keys: ProviderKeysModel {}
    // The model each cloud provider asks; tests give their own.
    property ProviderModelsModel models: ProviderModelsModel {}
    // The sections' models, each over its shared service; tests give their own.
    property TranscriptionSettingsModel transcription: TranscriptionSettingsModel {}
    // The uninstall-script sheet is up.
    property bool showUninstall: false

    // The close button: the sheet or the window closes.
    signal dismissRequested

    implicitWidth: 520
    implicitHeight: 500

    Component.onCompleted: {
        root.keys.loadStoredKeys()
        root.models.refreshAll()
    }

    // The theme's background; a new theme's colour comes in over 0.3 s.
    Rectangle {
        anchors.fill: parent
        color: ThemeManager.backgroundColor

        Behavior on color {
            ColorAnimation {
                duration: 300
                easing.type: Easing.InOutQuad
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16

            Label {
                text: "Settings"
                textFormat: Text.PlainText
                font.family: Typography.title2.family
                font.pixelSize: Typography.title2.pixelSize
                font.bold: true
                color: ThemeManager.primaryTextColor
            }
            Item {
                Layout.fillWidth: true
            }
            ToolButton {
                objectName: "settingsCloseButton"
                flat: true
                Accessible.name: "Close Settings"
                contentItem: Icon {
                    name: "xmark.circle.fill"
                    size: Typography.title3.pixelSize
                    color: ThemeManager.secondaryTextColor
                }
                onClicked: root.dismissRequested()
            }
        }
        SettingsDivider {
            padding: 0
        }
        ScrollView {
            id: scroll
            objectName: "settingsScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            // The column with 16 points of padding on every side.
            contentWidth: availableWidth
            contentHeight: sections.implicitHeight + 32
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn

            ColumnLayout {
                id: sections
                x: 16
                y: 16
                width: scroll.availableWidth - 32
                spacing: 20

                AppearanceSection {
                    objectName: "appearanceSection"
                }
                SettingsDivider {}
                KeyboardShortcutsSection {
                    objectName: "keyboardShortcutsSection"
                }
                SettingsDivider {}
                SubjectSection {
                    objectName: "subjectSection"
                }
                SettingsDivider {}
                TranscriptionSection {
                    objectName: "transcriptionSection"
                    model: root.transcription
                }
                TranscriptionLanguageSection {
                    objectName: "transcriptionLanguageSection"
                    model: root.transcription
                }
                SettingsDivider {}
                SectionTitle {
                    text: "AI Providers"
                }
                KeyBlock {
                    objectName: "openaiKeyBlock"
                    block: root.keys.openai
                }
                ModelChoice {
                    objectName: "openaiModelChoice"
                    visible: root.keys.openai.isStored
                    choice: root.models.openai
                }
                KeyBlock {
                    objectName: "anthropicKeyBlock"
                    block: root.keys.anthropic
                }
                ModelChoice {
                    objectName: "anthropicModelChoice"
                    visible: root.keys.anthropic.isStored
                    choice: root.models.anthropic
                }
                KeyBlock {
                    objectName: "geminiKeyBlock"
                    block: root.keys.gemini
                }
                ModelChoice {
                    objectName: "geminiModelChoice"
                    visible: root.keys.gemini.isStored
                    choice: root.models.gemini
                }
                LocalModelSection {
                    objectName: "localModelSection"
                }
                PreferredProviderSection {
                    objectName: "preferredProviderSection"
                }
                SettingsDivider {
                    padding: 8
                }
                KeyBlock {
                    objectName: "youtubeKeyBlock"
                    block: root.keys.youtube
                }
                Label {
                    objectName: "savedMessage"
                    Layout.fillWidth: true
                    visible: root.keys.savedMessage.length > 0
                    text: root.keys.savedMessage
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Typography.caption
                    color: root.keys.savedMessageIsFailure ? SystemColors.red : SystemColors.green
                }
                Label {
                    objectName: "keyringNote"
                    Layout.fillWidth: true
                    Layout.topMargin: 16
                    text: "Keys are stored securely in your desktop keyring. They never leave your machine except "
                          + "when making API calls directly to the provider."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Typography.caption
                    color: SettingsColors.tertiaryText
                }
                SettingsDivider {
                    padding: 8
                }
                StorageSection {
                    objectName: "storageSection"
                }
                SettingsDivider {
                    padding: 8
                }
                ExportFolderSection {
                    objectName: "exportFolderSection"
                }
                SettingsDivider {
                    padding: 8
                }
                DataManagementSection {
                    objectName: "dataManagementSection"
                    onUninstallRequested: root.showUninstall = true
                }
            }
        }
    }

    Loader {
        active: root.showUninstall
        sourceComponent: UninstallView {
            visible: true
            onDismissed: root.showUninstall = false
        }
    }
}
