pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Recording
import Quillora.Ui

// The live page's bottom bar: the recording dot and clock, the two meters, the
// silent-microphone warning, then "Capture", "Mark" and "Stop" (or "Saving…").
FocusScope {
    id: root

    required property SessionRecorder recorder
    required property SessionLivePresenter presenter
    signal stopClicked

    implicitHeight: row.implicitHeight + 20

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: 14

        Rectangle {
            objectName: "recordingDot"
            implicitWidth: 9
            implicitHeight: 9
            radius: 4.5
            color: SystemColors.red
            opacity: root.presenter.dotOpacity
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            objectName: "sessionClock"
            text: root.presenter.clockText
            textFormat: Text.PlainText
            font: Typography.monospaced(Typography.body)
            color: ThemeManager.primaryTextColor
        }
        ColumnLayout {
            Layout.preferredWidth: 140
            Layout.maximumWidth: 140
            spacing: 3

            MiniMeter {
                objectName: "callMeter"
                Layout.fillWidth: true
                label: "Call"
                level: root.recorder.systemLevel
                active: root.recorder.captureSystem
            }
            MiniMeter {
                objectName: "micMeter"
                Layout.fillWidth: true
                label: "Mic"
                level: root.recorder.micLevel
                active: root.recorder.captureMic
            }
        }
        SymbolLabel {
            objectName: "micSilentLabel"
            visible: root.recorder.micSilent
            symbol: "mic.slash"
            text: "Mic is silent"
            color: SystemColors.orange

            HoverHandler {
                id: silentHover
            }
            ToolTip.visible: silentHover.hovered
            ToolTip.text: RecordingTexts.micSilentChooseAnother
            ToolTip.delay: 600
        }
        Item {
            Layout.fillWidth: true
        }
        SymbolButton {
            objectName: "captureButton"
            text: "Capture"
            symbol: "camera"
            toolTipText: root.presenter.captureToolTip
            enabled: root.presenter.captureEnabled
            onClicked: root.presenter.capture()
        }
        SymbolButton {
            objectName: "markButton"
            text: "Mark"
            symbol: "star"
            toolTipText: root.presenter.markToolTip
            enabled: root.presenter.live
            onClicked: root.presenter.mark()
        }
        BusyIndicator {
            visible: root.presenter.saving
            running: root.presenter.saving
            Layout.preferredWidth: 18
            Layout.preferredHeight: 18
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            objectName: "savingLabel"
            visible: root.presenter.saving
            text: "Saving…"
            textFormat: Text.PlainText
            font: Typography.body
            color: ThemeManager.secondaryTextColor
        }
        TintedButton {
            objectName: "stopButton"
            visible: !root.presenter.saving
            text: root.presenter.stopTitle
            symbol: root.presenter.stopSymbol
            onClicked: root.stopClicked()
        }
    }
}
