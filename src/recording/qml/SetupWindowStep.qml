pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Recording
import Quillora.Ui

// Step 2 of the setup page: pick the meeting's window to mirror it here. The button
// stays enabled while the picker shows.
ColumnLayout {
    id: root

    required property WindowMirror mirror
    required property SessionSetupPresenter presenter

    spacing: 6

    SetupStepHeading {
        number: 2
        title: "Show the meeting here"
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        Button {
            objectName: "chooseWindowButton"
            text: root.presenter.windowButtonTitle
            onClicked: root.mirror.pickWindow()
        }
        SymbolLabel {
            objectName: "windowStatus"
            Layout.fillWidth: true
            readonly property int tone: root.presenter.windowStatusTone
            symbol: tone === SessionSetupPresenter.Tone.success ? "checkmark.circle.fill" : ""
            text: root.presenter.windowStatusText
            color: tone === SessionSetupPresenter.Tone.success ? SystemColors.green
                 : tone === SessionSetupPresenter.Tone.failure ? SystemColors.red
                 : ThemeManager.secondaryTextColor
        }
    }
    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Layout.fillWidth: true
        text: "Keep the meeting window open behind Quillora (not minimised) so it stays visible here."
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typography.caption
        color: ThemeManager.secondaryTextColor
    }
}
