pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui
import Quillora.Live

// "Frame Captures": the frames taken since the page opened, oldest first, as cards
// in columns of at least 220; the header shows the newest one's file. It follows the
// monitor's list while it is open.
LiveSheet {
    id: root

    required property LiveMonitorService monitor
    readonly property LiveCapturesPanel panel: capturesPanel

    objectName: "capturesSheet"
    title: "Frame Captures"
    width: 720
    height: 540
    minimumWidth: 640
    minimumHeight: 460

    LiveCapturesPanel {
        id: capturesPanel
        objectName: "capturesPanel"
        monitor: root.monitor
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        context: Qt.WindowShortcut
        onActivated: root.cancel()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 8
            Label {
                text: "Frame Captures"
                textFormat: Text.PlainText
                font.family: Typography.title3.family
                font.pixelSize: Typography.title3.pixelSize
                font.bold: true
                color: ThemeManager.primaryTextColor
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "revealLatestButton"
                visible: capturesPanel.hasCaptures
                text: "Show in File Manager"
                font: Typography.caption
                onClicked: capturesPanel.revealLatest()
            }
            Button {
                objectName: "doneButton"
                text: "Done"
                highlighted: true
                onClicked: root.cancel()
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: SystemColors.separator
        }

        Flickable {
            id: grid
            objectName: "captureGrid"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: capturesPanel.hasCaptures
            clip: true
            contentWidth: width
            contentHeight: cards.height + 24
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

            readonly property int columns: Math.max(1, Math.floor((width - 24 + 12) / (220 + 12)))
            readonly property real cardWidth: (width - 24 - (columns - 1) * 12) / columns

            Grid {
                id: cards
                x: 12
                y: 12
                columns: grid.columns
                columnSpacing: 12
                rowSpacing: 12

                Repeater {
                    model: capturesPanel.captures
                    delegate: CaptureThumbnail {
                        id: card
                        required property var model
                        objectName: "captureCard_" + card.model.id
                        width: grid.cardWidth
                        imageUrl: capturesPanel.imageUrl(card.model.imagePath)
                        streamTitle: card.model.streamTitle
                        timeLabel: capturesPanel.timeLabel(card.model.timestampSeconds)
                        onReveal: capturesPanel.reveal(card.model.imagePath)
                        onDeleteRequested: capturesPanel.deleteCapture(card.model.id)
                        onImageUnreadable: capturesPanel.noteUnreadableImage(card.model.id)
                    }
                }
            }
        }

        LiveEmptyState {
            objectName: "capturesEmptyState"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !capturesPanel.hasCaptures
            symbol: "camera"
            title: "No frames captured yet"
            hint: "Click the camera icon on any stream to save the current frame."
        }
    }
}
