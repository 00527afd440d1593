pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Recording

// What the compact recorder records: the computer's sound and the microphone, which
// microphone, and each one's level bar. Choices change only while idle.
ColumnLayout {
    id: root

    required property SessionRecorder recorder

    readonly property bool idle: root.recorder.state === SessionRecorder.State.idle
    readonly property bool recording: root.recorder.state === SessionRecorder.State.recording

    spacing: 10

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 4

        CheckBox {
            objectName: "captureSystemToggle"
            text: "The call (other apps' audio)"
            checked: root.recorder.captureSystem
            enabled: root.idle
            onToggled: root.recorder.captureSystem = checked
        }
        LevelBar {
            objectName: "systemLevelBar"
            Layout.fillWidth: true
            level: root.recorder.systemLevel
            active: root.recorder.captureSystem && root.recording
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 4

        CheckBox {
            objectName: "captureMicToggle"
            text: "Your microphone"
            checked: root.recorder.captureMic
            enabled: root.idle
            onToggled: root.recorder.captureMic = checked
        }
        ComboBox {
            objectName: "microphonePicker"
            Layout.fillWidth: true
            model: MicrophoneMenuModel {
                id: microphones
                recorder: root.recorder
            }
            textRole: "name"
            currentIndex: microphones.currentIndex
            enabled: root.recorder.captureMic && root.idle
            onActivated: row => microphones.choose(row)
        }
        LevelBar {
            objectName: "micLevelBar"
            Layout.fillWidth: true
            level: root.recorder.micLevel
            active: root.recorder.captureMic && root.recording
        }
    }
}
