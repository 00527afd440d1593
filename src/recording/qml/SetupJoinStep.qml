pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Recording
import Quillora.Ui

// Step 1 of the setup page: join the meeting in its own app or the browser, by link
// or by Zoom or Teams meeting ID. Changing the method keeps what each field holds.
ColumnLayout {
    id: root

    required property SessionModel model
    required property SessionSetupPresenter presenter
    readonly property bool byLink: root.model.joinMethod === SessionModel.JoinMethod.link

    spacing: 6

    SetupStepHeading {
        number: 1
        title: "Join your meeting"
    }
    // The segments are in the order of the join methods.
    SegmentedControl {
        objectName: "joinMethodControl"
        labels: ["Link", "Zoom ID", "Teams ID"]
        currentIndex: root.model.joinMethod
        onActivated: index => root.model.joinMethod = index
    }
    RowLayout {
        Layout.fillWidth: true
        visible: root.byLink
        spacing: 8

        TextField {
            objectName: "linkField"
            Accessible.name: "Meeting link"
            Layout.fillWidth: true
            placeholderText: "Paste a Zoom, Teams, Meet or Luma link"
            text: root.model.link
            onTextEdited: root.model.link = text
            onAccepted: root.model.joinViaLink()
        }
        Button {
            objectName: "linkOpenButton"
            text: "Open"
            enabled: root.presenter.linkOpenEnabled
            onClicked: root.model.joinViaLink()
        }
    }
    RowLayout {
        Layout.fillWidth: true
        visible: !root.byLink
        spacing: 8

        TextField {
            objectName: "meetingIDField"
            Accessible.name: "Meeting ID"
            Layout.fillWidth: true
            placeholderText: "Meeting ID"
            text: root.model.meetingID
            onTextEdited: root.model.meetingID = text
        }
        // Hidden as it is typed, as a password is; the toggle shows it for checking.
        TextField {
            objectName: "passcodeField"
            Layout.preferredWidth: 130
            placeholderText: "Passcode"
            Accessible.name: "Passcode"
            echoMode: showPasscode.checked ? TextInput.Normal : TextInput.Password
            text: root.model.passcode
            onTextEdited: root.model.passcode = text
        }
        Button {
            id: showPasscode
            objectName: "showPasscodeButton"
            checkable: true
            text: checked ? "Hide" : "Show"
            Accessible.name: checked ? "Hide passcode" : "Show passcode"
        }
        Button {
            objectName: "meetingIDOpenButton"
            text: "Open"
            enabled: root.presenter.meetingIDOpenEnabled
            onClicked: root.presenter.joinByID()
        }
    }
    RowLayout {
        objectName: "teamsLine"
        visible: !root.byLink && root.presenter.joinLine === SessionSetupPresenter.JoinLine.teams
        spacing: 8

        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: "On the Teams page, enter:"
            textFormat: Text.PlainText
            font: Typography.caption
            color: ThemeManager.primaryTextColor
        }
        LinkButton {
            objectName: "teamsIDButton"
            text: root.presenter.teamsIDButtonTitle
            onClicked: root.presenter.copyTeamsID()
        }
        LinkButton {
            objectName: "teamsPasscodeButton"
            visible: root.presenter.teamsPasscodeButtonShown
            text: "Passcode ⧉"
            onClicked: root.presenter.copyTeamsPasscode()
        }
    }
    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        objectName: "passcodeCopiedLine"
        Layout.fillWidth: true
        visible: !root.byLink && root.presenter.joinLine === SessionSetupPresenter.JoinLine.passcodeCopied
        text: root.presenter.passcodeCopiedLine
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typography.caption
        color: ThemeManager.secondaryTextColor
    }
    // Nothing on this computer opened the meeting's address: it can be copied and
    // opened where the person joins meetings.
    RowLayout {
        objectName: "unopenedLinkLine"
        Layout.fillWidth: true
        visible: root.model.unopenedLink !== ""
        spacing: 8

        SymbolLabel {
            objectName: "unopenedLinkText"
            Layout.fillWidth: true
            symbol: "exclamationmark.triangle"
            text: root.model.unopenedLinkCopied ? RecordingTexts.linkCopied : RecordingTexts.linkNotOpened
            color: root.model.unopenedLinkCopied ? ThemeManager.secondaryTextColor : SystemColors.red
        }
        Button {
            objectName: "copyLinkButton"
            text: "Copy Link"
            onClicked: root.model.copyUnopenedLink()
        }
    }
    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Layout.fillWidth: true
        text: RecordingTexts.joinTheUsualWay
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Typography.caption
        color: ThemeManager.secondaryTextColor
    }
}
