pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Recording
import Quillora.Ui

// Step 3 of the setup page: the save format with its hint, and what is recorded.
ColumnLayout {
    id: root

    required property SessionModel model
    required property SessionRecorder recorder
    required property SessionSetupPresenter presenter

    spacing: 6

    SetupStepHeading {
        number: 3
        title: "Record"
    }
    RowLayout {
        spacing: 8

        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: "Save as"
            textFormat: Text.PlainText
            font: Typography.body
            color: ThemeManager.primaryTextColor
        }
        // The segments are in the order of the save formats.
        SegmentedControl {
            objectName: "saveFormatControl"
            labels: ["Video + audio", "Audio only"]
            currentIndex: root.model.saveFormat
            onActivated: index => root.model.saveFormat = index
        }
    }
    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        objectName: "saveHint"
        Layout.fillWidth: true
        text: root.presenter.saveHint
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typography.caption
        color: ThemeManager.secondaryTextColor
    }
    CheckBox {
        objectName: "setupCaptureSystem"
        text: "The call (other apps' audio)"
        checked: root.recorder.captureSystem
        onToggled: root.recorder.captureSystem = checked
    }
    RowLayout {
        spacing: 8

        CheckBox {
            objectName: "setupCaptureMic"
            text: "Your microphone"
            checked: root.recorder.captureMic
            onToggled: root.recorder.captureMic = checked
        }
        ComboBox {
            objectName: "setupMicrophoneMenu"
            Layout.maximumWidth: 220
            Layout.preferredWidth: 220
            model: MicrophoneMenuModel {
                id: microphones
                recorder: root.recorder
            }
            textRole: "name"
            currentIndex: microphones.currentIndex
            enabled: root.presenter.microphoneMenuEnabled
            onActivated: row => microphones.choose(row)
        }
    }
}
