pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Player
import Quillora.Ui

// What covers the web player when it cannot play a video: the reason, a link to the
// video's watch page in the browser, and a reminder that notes still work.
Rectangle {
    id: root

    required property string videoId
    required property int code
    required property BrowserOpener browserOpener

    // Always black, so its texts take the dark scheme's label colours.
    readonly property color primaryText: "white"
    readonly property color secondaryText: Qt.rgba(1, 1, 1, 0.6)
    readonly property color tertiaryText: Qt.rgba(1, 1, 1, 0.4)

    color: "black"

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 360)
        spacing: 12

        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "play.slash.fill"
            size: 36
            color: root.secondaryText
        }

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Can't play here"
            textFormat: Text.PlainText
            font: Typography.headline
            color: root.primaryText
        }

        Label {
            objectName: "errorMessage"
            Layout.fillWidth: true
            text: YouTubeErrorText.message(root.code)
            textFormat: Text.PlainText
            font: Typography.callout
            color: root.secondaryText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }

        Button {
            id: watchLink
            objectName: "watchLink"
            Layout.alignment: Qt.AlignHCenter
            flat: true
            leftPadding: 16
            rightPadding: 16
            topPadding: 8
            bottomPadding: 8
            background: Rectangle {
                radius: height / 2
                color: watchLink.down ? Qt.darker(SystemColors.accent, 1.2) : SystemColors.accent
            }
            contentItem: RowLayout {
                spacing: 6
                Label {
                    text: "Watch on YouTube"
                    textFormat: Text.PlainText
                    color: "white"
                }
                Icon {
                    name: "arrow.up.right.square"
                    size: 16
                    color: "white"
                }
            }
            onClicked: root.browserOpener.open(YouTubeErrorText.watchPage(root.videoId))
        }

        Label {
            objectName: "notesHint"
            Layout.fillWidth: true
            text: "You can still take timestamped notes — paste timestamps from YouTube manually with "
                  + KeyText.of("⌘↩") + "."
            textFormat: Text.PlainText
            font: Typography.caption
            color: root.tertiaryText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }
}
