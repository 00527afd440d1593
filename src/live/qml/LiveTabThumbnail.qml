pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillora.Ui
import Quillora.Live

// One stream in focus mode's strip: a small picture that focuses it when pressed,
// dimmed with a spinner until it plays, and a row with the title, the alert count,
// the audio pin and stop.
Column {
    id: root

    required property LiveTab tab
    // Empty once the stream has gone; the view may outlive it by a moment.
    readonly property string sessionId: root.tab ? root.tab.sessionId : ""
    property bool isPinned: false

    signal tap
    signal stop
    signal pinAudio

    Accessible.role: Accessible.Grouping
    Accessible.name: shown.title
    spacing: 4

    LiveTabPresenter {
        id: shown
        objectName: "thumbnailPresenter"
        tab: root.tab
        isPinned: root.isPinned
    }

    ToolButton {
        objectName: "pictureButton"
        width: 180
        height: 100
        padding: 0
        flat: true
        background: null
        onClicked: root.tap()
        Accessible.name: "Focus this stream"
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: "Focus this stream"

        contentItem: Rectangle {
            radius: 4
            color: "black"
            LiveVideoSurface {
                anchors.fill: parent
                anchors.margins: 1
                player: root.tab ? root.tab.player : null
            }
            Rectangle {
                objectName: "dimmedOverlay"
                anchors.fill: parent
                radius: 4
                visible: shown.thumbnailDimmed
                color: Qt.rgba(0, 0, 0, 0.6)
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 28
                    height: 28
                    running: parent.visible
                    palette.text: "white"
                }
            }
        }
    }

    Row {
        width: 180
        spacing: 4

        LiveStatusDot {
            objectName: "statusDot"
            anchors.verticalCenter: parent.verticalCenter
            diameter: 6
            presenter: shown
        }
        Label {
            objectName: "thumbnailTitle"
            anchors.verticalCenter: parent.verticalCenter
            width: 180 - 6 - 2 - trailing.width - 3 * parent.spacing
            text: shown.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: Typography.caption2.family
            font.pixelSize: Typography.caption2.pixelSize
            font.bold: true
            color: ThemeManager.primaryTextColor
        }
        Row {
            id: trailing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4

            Row {
                objectName: "alertBadge"
                anchors.verticalCenter: parent.verticalCenter
                visible: shown.alertBadgeShown
                spacing: 2
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "exclamationmark.triangle.fill"
                    size: 8
                    color: SystemColors.orange
                }
                Label {
                    objectName: "alertCount"
                    anchors.verticalCenter: parent.verticalCenter
                    text: shown.alertCount
                    textFormat: Text.PlainText
                    font.pixelSize: 9
                    font.bold: true
                    color: SystemColors.orange
                }
            }
            LiveIconButton {
                objectName: "pinButton"
                anchors.verticalCenter: parent.verticalCenter
                symbol: shown.pinSymbol
                symbolColor: shown.pinTint === LiveTabPresenter.Tint.Accent ? ThemeManager.accentColor
                                                                       : ThemeManager.secondaryTextColor
                symbolSize: Typography.caption2.pixelSize
                label: shown.pinTooltip
                onClicked: root.pinAudio()
            }
            LiveIconButton {
                objectName: "stopButton"
                anchors.verticalCenter: parent.verticalCenter
                symbol: "stop.circle.fill"
                symbolColor: SystemColors.red
                symbolSize: Typography.caption2.pixelSize
                label: "Stop stream"
                onClicked: root.stop()
            }
        }
    }
}
