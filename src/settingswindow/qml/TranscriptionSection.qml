pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.SettingsWindow
import Quillora.Ui

// The Whisper model: the picker, which switches at once, and the state of the
// shared service's load. A switch runs on when the window closes.
ColumnLayout {
    id: root

    required property TranscriptionSettingsModel model

    Layout.fillWidth: true
    spacing: 8

    SectionHeader {
        symbol: "waveform.badge.magnifyingglass"
        title: "Transcription"
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 8

        SectionCaption {
            text: "Bigger Whisper models are more accurate, especially on technical terms and proper nouns. "
                  + "One-time download, cached after first use."
        }
        SegmentedPicker {
            objectName: "whisperModelPicker"
            labels: root.model.modelLabels
            currentIndex: root.model.selectedModelIndex
            enabled: root.model.isModelPickerEnabled
            onActivated: index => root.model.selectedModelIndex = index
        }
        Label {
            objectName: "whisperModelDescription"
            Layout.fillWidth: true
            text: root.model.selectedModelDescription
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Typography.caption
            color: SettingsColors.tertiaryText
        }
        Rectangle {
            objectName: "modelLoadingBox"
            visible: root.model.status === TranscriptionSettingsModel.Loading
            implicitWidth: loading.implicitWidth + 20
            implicitHeight: loading.implicitHeight + 20
            radius: 8
            color: Qt.rgba(SystemColors.blue.r, SystemColors.blue.g, SystemColors.blue.b, 0.1)

            RowLayout {
                id: loading
                anchors.centerIn: parent
                spacing: 8

                BusyIndicator {
                    Layout.preferredWidth: 20
                    Layout.preferredHeight: 20
                    // The style's own padding leaves a dot at this size.
                    padding: 2
                    running: parent.visible
                }
                ColumnLayout {
                    spacing: 2

                    Label {
                        objectName: "modelLoadingText"
                        text: root.model.statusText
                        textFormat: Text.PlainText
                        font.family: Typography.callout.family
                        font.pixelSize: Typography.callout.pixelSize
                        font.bold: true
                        color: ThemeManager.primaryTextColor
                    }
                    Label {
                        text: "This can take a minute or two on first use. Cached afterward."
                        textFormat: Text.PlainText
                        font: Typography.caption
                        color: ThemeManager.secondaryTextColor
                    }
                    ProgressBar {
                        objectName: "modelDownloadProgress"
                        Layout.fillWidth: true
                        from: 0
                        to: 1
                        value: root.model.downloadProgress
                    }
                }
                Button {
                    objectName: "modelDownloadCancelButton"
                    text: "Cancel"
                    Accessible.name: "Cancel the transcription model download"
                    onClicked: root.model.cancelModelLoad()
                }
            }
        }
        StatusLine {
            objectName: "modelStatusLine"
            visible: root.model.status === TranscriptionSettingsModel.Transcribing
                     || root.model.status === TranscriptionSettingsModel.Failed
                     || root.model.status === TranscriptionSettingsModel.Active
            text: root.model.statusText
            symbol: root.model.status === TranscriptionSettingsModel.Transcribing ? "exclamationmark.circle.fill"
                  : root.model.status === TranscriptionSettingsModel.Failed ? "xmark.octagon.fill"
                  : "checkmark.circle.fill"
            color: root.model.status === TranscriptionSettingsModel.Transcribing ? SystemColors.orange
                 : root.model.status === TranscriptionSettingsModel.Failed ? SystemColors.red
                 : SystemColors.green
            maximumLineCount: 3
        }
    }
    StoragePointer {}
}
