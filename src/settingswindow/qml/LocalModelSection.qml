pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.SettingsWindow
import Quillora.Ui

// The on-device model: the picker, which switches at once, and the shared
// manager's download with its progress and status.
ColumnLayout {
    id: root

    property LocalModelSettingsModel model: LocalModelSettingsModel {}

    Layout.fillWidth: true
    spacing: 8

    RowLayout {
        spacing: 6

        Icon {
            objectName: "localModelSymbol"
            name: "cpu"
            size: 15
            color: root.model.isReady ? SystemColors.green : ThemeManager.secondaryTextColor
        }
        Label {
            text: "Local AI (On-device)"
            textFormat: Text.PlainText
            font: Typography.headline
            color: ThemeManager.primaryTextColor
        }
        Label {
            objectName: "localModelReadyBadge"
            visible: root.model.isReady
            text: "Ready"
            textFormat: Text.PlainText
            font: Typography.caption
            color: SystemColors.green
            leftPadding: 6
            rightPadding: 6
            topPadding: 2
            bottomPadding: 2
            background: Rectangle {
                radius: height / 2
                color: Qt.rgba(SystemColors.green.r, SystemColors.green.g, SystemColors.green.b, 0.15)
            }
        }
    }
    SectionCaption {
        text: "Runs entirely on your computer. No API key, no subprocess. Bigger models produce noticeably better "
              + "briefs — 1B is too weak for structured extraction."
    }
    SegmentedPicker {
        objectName: "localModelPicker"
        labels: root.model.modelLabels
        currentIndex: root.model.selectedModelIndex
        enabled: !root.model.isDownloading
        onActivated: index => root.model.selectedModelIndex = index
    }
    Label {
        objectName: "localModelDescription"
        Layout.fillWidth: true
        text: root.model.selectedModelDescription
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typography.caption
        color: SettingsColors.tertiaryText
    }
    RowLayout {
        spacing: 12

        Button {
            objectName: "localModelDownloadButton"
            text: root.model.downloadButtonLabel
            enabled: !root.model.isDownloading
            onClicked: root.model.downloadModel()
        }
        ProgressBar {
            objectName: "localModelProgress"
            Layout.preferredWidth: 200
            visible: root.model.isDownloading
            from: 0
            to: 1
            value: root.model.downloadProgress
        }
        Label {
            objectName: "localModelPercent"
            visible: root.model.isDownloading
            text: root.model.percentText
            textFormat: Text.PlainText
            font: Typography.monospaced(Typography.caption)
            color: ThemeManager.secondaryTextColor
        }
        Button {
            objectName: "localModelCancelButton"
            visible: root.model.isDownloading
            text: "Cancel"
            Accessible.name: "Cancel the local model download"
            onClicked: root.model.cancelDownload()
        }
    }
    Label {
        objectName: "localModelStatus"
        Layout.fillWidth: true
        visible: root.model.status.length > 0
        text: root.model.status
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typography.caption
        color: ThemeManager.secondaryTextColor
    }
    StoragePointer {}
}
