pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillora.Ui
import Quillora.Live

// A stream's recent transcript under its tile, oldest at the top. Each time it is
// shown it opens at the end, and while shown it follows each new segment down, unless
// the segment only took the place of the oldest, so at the tab's cap it stays where
// the reader left it.
Rectangle {
    id: root

    required property LiveTabPresenter presenter

    implicitHeight: 140
    radius: 4
    color: Qt.rgba(0, 0, 0, 0.15)
    clip: true

    function scrollToEnd(animated) {
        rows.forceLayout()
        const end = Math.max(0, flick.contentHeight - flick.height)
        if (animated) {
            follow.to = end
            follow.restart()
        } else {
            follow.stop()
            flick.contentY = end
        }
    }

    onVisibleChanged: if (root.visible) root.scrollToEnd(false)

    Connections {
        target: root.presenter
        enabled: root.visible
        function onSegmentCountChanged() { root.scrollToEnd(true) }
    }

    Flickable {
        id: flick
        objectName: "transcriptFlick"
        anchors.fill: parent
        contentWidth: width
        contentHeight: rows.height + 16
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

        NumberAnimation {
            id: follow
            target: flick
            property: "contentY"
            duration: 200
            easing.type: Easing.OutQuad
        }

        Column {
            id: rows
            x: 8
            y: 8
            width: flick.width - 16
            spacing: 3

            Repeater {
                model: root.presenter.tab ? root.presenter.tab.recentTranscript : null
                // One row per segment, which keeps its row while it is listed.
                delegate: Row {
                    id: row
                    required property var model
                    objectName: "segmentRow_" + row.model.id
                    width: rows.width
                    spacing: 6

                    Label {
                        id: time
                        objectName: "segmentTime"
                        width: Math.max(48, implicitWidth)
                        text: "[" + root.presenter.timeLabel(row.model.startSeconds) + "]"
                        textFormat: Text.PlainText
                        font: Typography.monospaced(Typography.caption2)
                        color: ThemeManager.accentTextColor
                    }
                    Label {
                        objectName: "segmentText"
                        width: row.width - time.width - row.spacing
                        text: row.model.text
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Typography.caption2
                        color: ThemeManager.primaryTextColor
                    }
                }
            }
        }
    }
}
