pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Player
import Quillora.Ui

// One chat message: the user's on the right on the accent tint, shown literally;
// any other on the left, its inline Markdown shown styled through ChatMarkup's
// safe subset. The message time sits below the text.
RowLayout {
    id: root

    // A chat message: role, text, timestampSeconds.
    required property var message

    readonly property bool isFromUser: root.message.role === "user"
    // Room left on the far side, so a bubble never spans the whole width.
    readonly property real sideRoom: 40
    readonly property real padH: 12
    readonly property real padV: 8

    signal linkActivated(url link)

    spacing: 8
    layoutDirection: root.isFromUser ? Qt.RightToLeft : Qt.LeftToRight

    ColumnLayout {
        spacing: 4
        Layout.alignment: (root.isFromUser ? Qt.AlignRight : Qt.AlignLeft) | Qt.AlignVCenter
        Layout.maximumWidth: Math.max(0, root.width - root.sideRoom)

        Rectangle {
            objectName: "bubble"
            Layout.alignment: root.isFromUser ? Qt.AlignRight : Qt.AlignLeft
            implicitWidth: Math.min(measure.implicitWidth + 2 * root.padH + 1, Math.max(0, root.width - root.sideRoom))
            implicitHeight: body.implicitHeight + 2 * root.padV
            radius: 12
            color: root.isFromUser ? Qt.rgba(SystemColors.accent.r, SystemColors.accent.g, SystemColors.accent.b, 0.2)
                                   : Qt.rgba(SystemColors.secondaryLabel.r, SystemColors.secondaryLabel.g,
                                             SystemColors.secondaryLabel.b, 0.1)

            // The unwrapped width of the text, for the bubble's own width.
            TextEdit {
                id: measure
                visible: false
                text: body.text
                textFormat: body.textFormat
                font: body.font
            }

            TextEdit {
                id: body
                objectName: "messageText"
                x: root.padH
                y: root.padV
                width: parent.width - 2 * root.padH
                text: root.isFromUser ? root.message.text : ChatMarkup.richText(root.message.text)
                textFormat: root.isFromUser ? TextEdit.PlainText : TextEdit.RichText
                font: Typography.body
                color: SystemColors.label
                wrapMode: TextEdit.Wrap
                readOnly: true
                selectByMouse: true
                onLinkActivated: link => root.linkActivated(link)

                HoverHandler {
                    cursorShape: body.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.IBeamCursor
                }
            }
        }

        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            objectName: "messageTime"
            Layout.alignment: root.isFromUser ? Qt.AlignRight : Qt.AlignLeft
            text: new Date(root.message.timestampSeconds * 1000).toLocaleTimeString(Qt.locale(), Locale.ShortFormat)
            textFormat: Text.PlainText
            font: Typography.caption2
            color: SystemColors.tertiaryLabel
        }
    }

    Item {
        Layout.fillWidth: true
        Layout.minimumWidth: root.sideRoom
    }
}
