pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.App
import Quillora.Ui

// Step 2: the offer of the on-device model, and its download as it goes.
OnboardingStep {
    id: root

    required property OnboardingModel model

    symbol: "cpu"
    title: "Local AI"

    OnboardingText {
        objectName: "localModelIntro"
        text: root.model.localModelIntro
    }

    ColumnLayout {
        objectName: "modelReady"
        Layout.alignment: Qt.AlignHCenter
        visible: root.model.modelState === OnboardingModel.Ready
        spacing: 8

        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "checkmark.circle.fill"
            size: 32
            color: SystemColors.green
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Model ready"
            textFormat: Text.PlainText
            font: Typography.headline
            color: SystemColors.green
        }
    }

    ColumnLayout {
        objectName: "modelDownloading"
        Layout.alignment: Qt.AlignHCenter
        visible: root.model.modelState === OnboardingModel.Downloading
        spacing: 12

        ProgressBar {
            objectName: "downloadProgress"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 300
            from: 0
            to: 1
            value: root.model.downloadProgress
        }
        Label {
            objectName: "downloadPercent"
            Layout.alignment: Qt.AlignHCenter
            text: root.model.percentText
            textFormat: Text.PlainText
            font: Typography.callout
            color: ThemeManager.primaryTextColor
        }
        Label {
            objectName: "downloadStatus"
            Layout.alignment: Qt.AlignHCenter
            text: root.model.downloadStatus
            textFormat: Text.PlainText
            font: Typography.caption
            color: ThemeManager.secondaryTextColor
        }
        Button {
            objectName: "cancelDownloadButton"
            Layout.alignment: Qt.AlignHCenter
            text: "Cancel Download"
            onClicked: root.model.cancelDownload()
        }
    }

    ColumnLayout {
        objectName: "modelOffer"
        Layout.alignment: Qt.AlignHCenter
        visible: root.model.modelState === OnboardingModel.Offered
        spacing: 12

        Label {
            objectName: "downloadFailure"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 420
            visible: text !== ""
            text: root.model.downloadFailure
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font: Typography.callout
            color: SystemColors.red
        }
        Button {
            objectName: "downloadButton"
            Layout.alignment: Qt.AlignHCenter
            text: root.model.downloadFailure === "" ? "Download Model" : "Try Again"
            highlighted: true
            palette.button: ThemeManager.accentColor
            palette.buttonText: "white"
            font: Typography.title3
            padding: 10
            onClicked: root.model.downloadModel()
        }
        Button {
            objectName: "skipButton"
            Layout.alignment: Qt.AlignHCenter
            text: "Skip — I'll set up later"
            flat: true
            font: Typography.caption
            palette.buttonText: ThemeManager.secondaryTextColor
            onClicked: root.model.goForward()
        }
    }

    OnboardingText {
        text: "Prefer a cloud provider? Add an OpenAI, Anthropic, or Gemini key in Settings.\n"
              + "Notes and transcription work without any AI."
        font: Typography.caption
        color: SystemColors.tertiaryLabel
    }
}
