pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui
import Quillora.Player

// The strip of capture thumbnails under the player: a header with the count that
// collapses the strip, and one cell per capture that seeks when clicked.
Rectangle {
    id: root

    // The player model: its capturedFrames and currentTime are shown; seek and
    // deleteCapturedFrame are called.
    required property QtObject viewModel
    property bool isCollapsed: false

    implicitHeight: column.implicitHeight
    implicitWidth: 480
    color: SystemColors.thickMaterial
    clip: true

    Behavior on implicitHeight {
        NumberAnimation {
            duration: 200
            easing.type: Easing.InOutQuad
        }
    }

    CaptureStripModel {
        id: strip
        frames: root.viewModel.capturedFrames
        currentTime: root.viewModel.currentTime
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            Layout.topMargin: 4
            Layout.bottomMargin: 4

            AbstractButton {
                id: collapseButton
                objectName: "collapseButton"
                implicitWidth: collapseLabel.implicitWidth
                implicitHeight: collapseLabel.implicitHeight
                onClicked: root.isCollapsed = !root.isCollapsed
                contentItem: RowLayout {
                    id: collapseLabel
                    spacing: 4
                    Icon {
                        name: root.isCollapsed ? "chevron.right" : "chevron.down"
                        size: Typography.caption2.pixelSize
                        color: SystemColors.secondaryLabel
                    }
                    Label {
                        objectName: "headerText"
                        text: strip.headerText
                        textFormat: Text.PlainText
                        font: Typography.caption
                        color: SystemColors.secondaryLabel
                    }
                }
            }

            Item {
                Layout.fillWidth: true
            }

            AbstractButton {
                objectName: "clearAllButton"
                visible: !root.isCollapsed
                implicitWidth: clearLabel.implicitWidth
                implicitHeight: clearLabel.implicitHeight
                // The ids first: each deletion reloads the list under the loop.
                onClicked: {
                    for (const id of strip.captureIds())
                        root.viewModel.deleteCapturedFrame(id);
                }
                contentItem: RowLayout {
                    id: clearLabel
                    spacing: 2
                    Icon {
                        name: "trash"
                        size: Typography.caption2.pixelSize
                        color: SystemColors.red
                    }
                    Label {
                        text: qsTr("Clear All")
                        textFormat: Text.PlainText
                        font: Typography.caption2
                        color: SystemColors.red
                    }
                }
            }
        }

        ListView {
            objectName: "captureList"
            visible: !root.isCollapsed
            Layout.fillWidth: true
            // Room for a thumbnail, its time and the annotation symbol under it.
            Layout.preferredHeight: 110
            orientation: ListView.Horizontal
            spacing: 8
            leftMargin: 8
            rightMargin: 8
            clip: true
            model: strip
            ScrollBar.horizontal: ScrollBar {
                policy: ScrollBar.AsNeeded
            }
            delegate: CaptureCell {
                height: ListView.view.height
                onSeekRequested: seconds => root.viewModel.seek(seconds)
                onDeleteRequested: id => root.viewModel.deleteCapturedFrame(id)
            }
        }
    }
}
