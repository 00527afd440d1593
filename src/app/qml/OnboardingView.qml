pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.App
import Quillora.Ui

// The first-run introduction: four steps in a fixed 540 × 460 frame, centred in the
// window, with the step dots above and the navigation below. Return goes on and
// Escape goes back where "Back" shows.
Item {
    id: root
    objectName: "onboardingView"

    required property OnboardingModel model

    Rectangle {
        anchors.fill: parent
        color: ThemeManager.backgroundColor
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        context: Qt.WindowShortcut
        onActivated: root.model.goForward()
    }
    Shortcut {
        sequence: "Escape"
        context: Qt.WindowShortcut
        enabled: root.model.showsBack
        onActivated: root.model.goBack()
    }

    ColumnLayout {
        objectName: "onboardingContent"
        anchors.centerIn: parent
        width: 540
        height: 460
        spacing: 0

        Row {
            objectName: "stepDots"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 20
            spacing: 8

            Repeater {
                model: root.model.litDots
                Rectangle {
                    required property bool modelData
                    width: 8
                    height: 8
                    radius: 4
                    color: modelData ? ThemeManager.accentColor : ThemeManager.secondaryTextColor
                    opacity: modelData ? 1 : 0.3
                }
            }
        }

        Item {
            Layout.fillHeight: true
        }

        // Only the current step shows; a layout leaves hidden items out.
        ColumnLayout {
            objectName: "stepContent"
            Layout.alignment: Qt.AlignHCenter
            spacing: 0

            OnboardingStep {
                visible: root.model.step === 0
                symbol: "play.rectangle.on.rectangle"
                symbolSize: 56
                title: "Welcome to Quillora"
                titleFont: Typography.largeTitle

                OnboardingText {
                    text: "Watch videos. Take timestamp-anchored notes.\nGenerate AI-powered research briefs."
                    maximumWidth: 540
                }
            }

            OnboardingStep {
                visible: root.model.step === 1
                symbol: "waveform"
                title: "Local Transcription"

                OnboardingText {
                    objectName: "transcriptionText"
                    text: "Quillora transcribes your videos on your computer with Whisper, an on-device speech "
                          + "recognizer.\n" + root.model.transcriptionDetail
                }
            }

            OnboardingLocalAIStep {
                visible: root.model.step === 2
                model: root.model
            }

            OnboardingStep {
                visible: root.model.step === 3
                symbol: "checkmark.circle"
                symbolColor: SystemColors.green
                title: "You're Ready"

                OnboardingText {
                    text: "Drop a video file or paste a YouTube URL to get started."
                    maximumWidth: 540
                }
                OnboardingShortcutBox {
                    Layout.alignment: Qt.AlignHCenter
                }
            }
        }

        Item {
            Layout.fillHeight: true
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 24

            Button {
                objectName: "backButton"
                text: "Back"
                visible: root.model.showsBack
                onClicked: root.model.goBack()
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                objectName: "primaryButton"
                text: root.model.primaryLabel
                highlighted: true
                palette.button: ThemeManager.accentColor
                palette.buttonText: "white"
                onClicked: root.model.goForward()
            }
        }
    }
}
