pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// A modal alert inside a live sheet: a bold title, an optional message and one or two
// buttons. With `rejectText` it asks (the accept button first, Escape rejects);
// without, its one button dismisses. Closing it in any way reports `dismissed`.
Dialog {
    id: root

    property string heading: ""
    property string message: ""
    property string acceptText: "OK"
    property string rejectText: ""
    property bool destructive: false

    signal acceptChosen
    signal dismissed

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 40 : 420)
    modal: true
    padding: 20
    closePolicy: Popup.CloseOnEscape

    background: Rectangle {
        radius: 10
        color: ThemeManager.elevatedSurfaceColor
        border.color: ThemeManager.borderColor
    }

    onClosed: root.dismissed()

    contentItem: ColumnLayout {
        spacing: 8
        Label {
            objectName: "alertHeading"
            Layout.fillWidth: true
            text: root.heading
            textFormat: Text.PlainText
            font: Typography.headline
            color: ThemeManager.primaryTextColor
            wrapMode: Text.Wrap
        }
        Label {
            objectName: "alertMessage"
            Layout.fillWidth: true
            visible: root.message.length > 0
            text: root.message
            textFormat: Text.PlainText
            font: Typography.body
            color: ThemeManager.secondaryTextColor
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.topMargin: 12
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button {
                objectName: "alertRejectButton"
                visible: root.rejectText.length > 0
                text: root.rejectText
                onClicked: root.close()
            }
            Button {
                objectName: "alertAcceptButton"
                text: root.acceptText
                highlighted: !root.destructive
                palette.buttonText: root.destructive ? SystemColors.red : ThemeManager.primaryTextColor
                focus: true
                onClicked: {
                    root.acceptChosen()
                    root.close()
                }
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
            }
        }
    }
}
