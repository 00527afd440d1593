pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Recording
import Quillora.Ui

// The compact recorder's content over a recorder: the notice on recording laws until
// it is acknowledged, then what to record, the two level bars, the recorder's
// warnings and the control row of its state. It keeps no state of its own, so a
// recording started elsewhere shows here the same way.
Item {
    id: root

    required property SessionRecorder recorder
    // A stop saved the recording as `path`.
    signal recorded(string path)

    readonly property bool idle: root.recorder.state === SessionRecorder.State.idle
    readonly property bool recording: root.recorder.state === SessionRecorder.State.recording
    readonly property bool finishing: root.recorder.state === SessionRecorder.State.finishing
    readonly property bool onScreen: root.visible && root.Window.visibility !== Window.Hidden

    implicitWidth: 340
    implicitHeight: content.implicitHeight + 32

    // The microphones change while the panel is hidden.
    onOnScreenChanged: {
        if (root.onScreen)
            root.recorder.refreshInputs();
    }

    RecorderActions {
        id: actions
        recorder: root.recorder
        onRecorded: path => root.recorded(path)
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        RecordingConsentCard {
            objectName: "consentCard"
            Layout.fillWidth: true
            visible: !RecordingConsent.acknowledged
            lawsText: RecordingTexts.recordingLawsNotice
            storageText: RecordingTexts.recordingsStayHere
        }

        ColumnLayout {
            objectName: "recorderForm"
            Layout.fillWidth: true
            visible: RecordingConsent.acknowledged
            spacing: 12

            RecorderSourceChoices {
                Layout.fillWidth: true
                recorder: root.recorder
            }
            SymbolLabel {
                objectName: "micSilentHint"
                Layout.fillWidth: true
                visible: root.recorder.micSilent && root.recording
                symbol: "mic.slash"
                text: RecordingTexts.micSilentPickAnother
                color: SystemColors.orange
            }
            SymbolLabel {
                objectName: "notSavingLabel"
                Layout.fillWidth: true
                visible: root.recorder.notSaving !== ""
                symbol: "exclamationmark.octagon.fill"
                text: root.recorder.notSaving
                font: Qt.font({
                    family: Typography.caption.family,
                    pixelSize: Typography.caption.pixelSize,
                    weight: Font.DemiBold
                })
                color: SystemColors.red
            }
            // Where the last stop saved the recording, until the next one starts.
            RowLayout {
                objectName: "savedLine"
                Layout.fillWidth: true
                visible: root.idle && actions.savedPath !== ""
                spacing: 8

                SymbolLabel {
                    objectName: "savedLabel"
                    Layout.fillWidth: true
                    symbol: "checkmark.circle.fill"
                    text: RecordingTexts.recordingSavedAs(actions.savedPath)
                    color: ThemeManager.primaryTextColor
                }
                LinkButton {
                    objectName: "showSavedButton"
                    text: "Show in Folder"
                    onClicked: actions.showSaved()
                }
            }
            SymbolLabel {
                objectName: "lastErrorLabel"
                Layout.fillWidth: true
                visible: root.recorder.lastError !== ""
                symbol: "exclamationmark.triangle"
                text: root.recorder.lastError
                color: SystemColors.red
            }
            RowLayout {
                objectName: "controlRow"
                Layout.fillWidth: true
                spacing: 8

                TintedButton {
                    objectName: "startButton"
                    visible: root.idle
                    text: "Start Recording"
                    symbol: "record.circle"
                    tint: SystemColors.red
                    onClicked: actions.start()
                }
                TintedButton {
                    objectName: "stopButton"
                    visible: root.recording
                    text: "Stop"
                    symbol: "stop.circle"
                    onClicked: actions.stop()
                }
                Text {
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    objectName: "elapsedLabel"
                    visible: root.recording
                    text: RecordingDisplay.sessionTime(root.recorder.elapsed)
                    textFormat: Text.PlainText
                    font: Typography.monospaced(Typography.body)
                    color: ThemeManager.secondaryTextColor
                }
                BusyIndicator {
                    visible: root.finishing
                    running: root.finishing
                    Layout.preferredWidth: 18
                    Layout.preferredHeight: 18
                }
                Text {
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    objectName: "savingLabel"
                    visible: root.finishing
                    text: "Saving recording…"
                    textFormat: Text.PlainText
                    font: Typography.body
                    color: ThemeManager.secondaryTextColor
                }
                Item {
                    Layout.fillWidth: true
                }
            }
        }
    }
}
