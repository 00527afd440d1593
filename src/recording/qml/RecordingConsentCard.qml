pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quillora.Recording
import Quillora.Ui

// The notice shown before the first recording: recording laws differ, tell the
// people on the call. "I Understand" stores the acknowledgement for every recording
// view at once.
ColumnLayout {
    id: root

    required property string lawsText
    required property string storageText

    spacing: 10

    SymbolLabel {
        Layout.fillWidth: true
        symbol: "hand.raised"
        text: "Before you record"
        font: Typography.headline
    }
    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Layout.fillWidth: true
        text: root.lawsText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typography.callout
        color: ThemeManager.primaryTextColor
    }
    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Layout.fillWidth: true
        text: root.storageText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typography.caption
        color: ThemeManager.secondaryTextColor
    }
    TintedButton {
        objectName: "understandButton"
        text: "I Understand"
        onClicked: RecordingConsent.acknowledge()
    }
}
