pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.SettingsWindow
import Quillora.Ui

// What Quillora's models, captured frames and database take on disk, and the
// clean-ups: models that are not the saved choices and the old cache at once,
// every model after a confirmation. Measured when shown, on "Refresh" and after
// every clean-up; nothing watches the folders.
ColumnLayout {
    id: root

    property StorageModel model: StorageModel {}

    Layout.fillWidth: true
    spacing: 12

    Component.onCompleted: root.model.refresh()

    RowLayout {
        Layout.fillWidth: true
        spacing: 6

        Icon {
            name: "internaldrive"
            size: 15
            color: ThemeManager.secondaryTextColor
        }
        SectionTitle {
            text: "Storage"
        }
        Item {
            Layout.fillWidth: true
        }
        Button {
            objectName: "storageRefreshButton"
            text: "Refresh"
            flat: true
            font: Typography.callout
            // Without its frame the style's button text can be dark on a dark theme.
            palette.buttonText: ThemeManager.primaryTextColor
            opacity: enabled ? 1 : 0.5
            enabled: !root.model.isBusy
            onClicked: root.model.refresh()
        }
    }
    SectionCaption {
        text: "Where Quillora's downloaded model weights, frame captures, and database live. Models are kept in "
              + "your data folder, not your cache folder, so cache clean-up tools won't remove them."
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: sizes.implicitHeight + 20
        radius: 8
        color: Qt.rgba(SystemColors.quaternaryFill.r, SystemColors.quaternaryFill.g, SystemColors.quaternaryFill.b,
                       SystemColors.quaternaryFill.a / 2)

        ColumnLayout {
            id: sizes
            anchors.fill: parent
            anchors.margins: 10
            spacing: 6

            StorageRow {
                objectName: "localModelsRow"
                label: "Local AI models"
                size: root.model.mlxSizeText
            }
            StorageRow {
                objectName: "transcriptionModelsRow"
                label: "Transcription models"
                size: root.model.whisperSizeText
            }
            StorageRow {
                objectName: "capturedFramesRow"
                label: "Captured frames"
                size: root.model.capturesSizeText
            }
            StorageRow {
                objectName: "databaseRow"
                label: "Database"
                size: root.model.databaseSizeText
            }
            SettingsDivider {
                visible: root.model.showsLegacyCache
                padding: 0
            }
            StorageRow {
                objectName: "legacyCacheRow"
                visible: root.model.showsLegacyCache
                label: "Old MLX cache (pre-upgrade)"
                labelColor: SystemColors.orange
                size: root.model.legacyCacheSizeText
            }
        }
    }
    ColumnLayout {
        objectName: "storageCleanup"
        visible: root.model.showsCleanup
        spacing: 8

        Label {
            text: "Cleanup"
            textFormat: Text.PlainText
            font: Typography.headline
            color: ThemeManager.primaryTextColor
        }
        SymbolButton {
            objectName: "removeUnusedLocalModelsButton"
            visible: root.model.hasRemovableMlxModels
            enabled: !root.model.isBusy
            symbol: "trash"
            text: root.model.removeUnusedMlxLabel
            onClicked: root.model.removeUnusedMLXModels()
        }
        RemovableModelList {
            objectName: "removableLocalModels"
            visible: root.model.hasRemovableMlxModels
            entries: root.model.removableMlxModels
        }
        SymbolButton {
            objectName: "removeUnusedTranscriptionModelsButton"
            visible: root.model.hasRemovableWhisperModels
            enabled: !root.model.isBusy
            symbol: "trash"
            text: root.model.removeUnusedWhisperLabel
            onClicked: root.model.removeUnusedWhisperModels()
        }
        RemovableModelList {
            objectName: "removableTranscriptionModels"
            visible: root.model.hasRemovableWhisperModels
            entries: root.model.removableWhisperModels
        }
        SymbolButton {
            objectName: "deleteLegacyCacheButton"
            visible: root.model.showsLegacyCache
            enabled: !root.model.isBusy
            destructive: true
            symbol: "trash"
            text: root.model.deleteLegacyCacheLabel
            onClicked: root.model.wipeFolder(StorageModel.LegacyCache)
        }
    }
    ColumnLayout {
        objectName: "storageReset"
        Layout.fillWidth: true
        visible: root.model.showsReset
        spacing: 8

        SettingsDivider {}
        Label {
            text: "Reset"
            textFormat: Text.PlainText
            font: Typography.headline
            color: ThemeManager.primaryTextColor
        }
        SectionCaption {
            text: "Removes every downloaded model (including the one currently selected). The model will "
                  + "re-download on next use."
        }
        RowLayout {
            spacing: 8

            SymbolButton {
                objectName: "wipeTranscriptionModelsButton"
                visible: root.model.showsWipeWhisper
                enabled: !root.model.isBusy
                destructive: true
                symbol: "trash.slash"
                text: root.model.wipeWhisperLabel
                onClicked: root.model.showWipeWhisperConfirm = true
            }
            SymbolButton {
                objectName: "wipeLocalModelsButton"
                visible: root.model.showsWipeMlx
                enabled: !root.model.isBusy
                destructive: true
                symbol: "trash.slash"
                text: root.model.wipeMlxLabel
                onClicked: root.model.showWipeMLXConfirm = true
            }
        }
    }

    ConfirmationDialog {
        objectName: "wipeTranscriptionModelsConfirm"
        title: "Remove all transcription models?"
        message: root.model.wipeWhisperMessage
        visible: root.model.showWipeWhisperConfirm
        onAccepted: root.model.wipeWhisperModels()
        onClosed: root.model.showWipeWhisperConfirm = false
    }
    ConfirmationDialog {
        objectName: "wipeLocalModelsConfirm"
        title: "Remove all Local AI models?"
        message: root.model.wipeMlxMessage
        visible: root.model.showWipeMLXConfirm
        onAccepted: root.model.wipeFolder(StorageModel.ModelCache)
        onClosed: root.model.showWipeMLXConfirm = false
    }
}
