pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Player
import Quillora.Ui

// One capture of the Notes timeline: the camera and "[time]" button, the picture,
// then the annotation with the badge of its kind, or else a preview of the
// recognised text with a toggle for all of it; while it is edited, the editor.
// Every text here was read from a frame or written by an AI, so it is shown as
// plain, selectable text only. What the row remembers (the edit, the open texts)
// is its capture's edit state, which outlives the delegate.
ColumnLayout {
    id: root
    objectName: "captureRow"

    required property string timeLabel
    // A local-file address or none; the model never hands a view anything else.
    required property url imageUrl
    required property string annotation
    required property string ocrText
    required property CaptureEditState editState

    // The time button, or a single click on the picture.
    signal tapped()

    readonly property bool isEditing: root.editState.isEditing

    // The pencil, a double click on the picture, or the list's "Edit".
    function beginEditing() {
        root.editState.begin();
        editor.focusAnnotation();
    }

    readonly property string annotationKind: CaptureRowRules.annotationKind(root.annotation)
    readonly property string ocrPreview: CaptureRowRules.ocrPreview(root.ocrText)
    readonly property font formulaFont: Qt.font({ family: Typography.serif(Typography.callout).family,
                                                  pixelSize: Typography.callout.pixelSize, italic: true })

    spacing: 4

    RowLayout {
        Layout.topMargin: 4
        spacing: 6

        Row {
            objectName: "captureTimeButton"
            spacing: 4

            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "camera.fill"
                size: Typography.caption2.pixelSize
                color: SystemColors.orange
            }
            Label {
                objectName: "captureTimeLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: root.timeLabel
                textFormat: Text.PlainText
                font: Typography.monospaced(Typography.caption)
                color: ThemeManager.accentTextColor
            }

            TapHandler {
                onTapped: root.tapped()
            }
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
        }
        Item {
            Layout.fillWidth: true
        }

        ControlsBarButton {
            objectName: "editCaptureButton"
            visible: !root.isEditing
            padding: 0
            implicitWidth: 13
            implicitHeight: 13
            symbol: "pencil"
            symbolSize: Typography.caption2.pixelSize + 2
            symbolColor: ThemeManager.secondaryTextColor
            tooltip: "Edit capture"
            onClicked: root.beginEditing()
        }
    }

    Image {
        id: picture
        objectName: "captureImage"
        // A picture that does not load leaves no gap.
        visible: status === Image.Ready
        Layout.fillWidth: true
        Layout.preferredHeight: visible ? Math.min(width * sourceSize.height / Math.max(sourceSize.width, 1), 120) : 0
        source: root.imageUrl
        fillMode: Image.PreserveAspectFit
        horizontalAlignment: Image.AlignLeft
        asynchronous: true

        MouseArea {
            // Only over the drawn picture, not the empty width beside it.
            width: picture.paintedWidth
            height: picture.paintedHeight
            cursorShape: Qt.PointingHandCursor
            // A click waits out the double-click interval, so the double click that
            // will begin editing never seeks first.
            onClicked: singleClick.restart()
            onDoubleClicked: {
                singleClick.stop();
                root.beginEditing();
            }
        }
        Timer {
            id: singleClick
            interval: Qt.styleHints.mouseDoubleClickInterval
            onTriggered: root.tapped()
        }
    }

    Rectangle {
        objectName: "annotationBlock"
        visible: !root.isEditing && root.annotation.length > 0
        Layout.fillWidth: true
        implicitHeight: annotationColumn.implicitHeight + 12
        radius: 6
        color: Qt.rgba(SystemColors.orange.r, SystemColors.orange.g, SystemColors.orange.b, 0.08)

        ColumnLayout {
            id: annotationColumn
            anchors.fill: parent
            anchors.margins: 6
            spacing: 2

            Row {
                objectName: "annotationBadge"
                spacing: 4
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: CaptureRowRules.badgeIcon(root.annotationKind)
                    size: Typography.caption2.pixelSize
                    color: SystemColors.orange
                }
                Label {
                    objectName: "annotationBadgeLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    text: CaptureRowRules.badgeLabel(root.annotationKind)
                    textFormat: Text.PlainText
                    font: Typography.caption2
                    color: SystemColors.orange
                }
            }
            Repeater {
                objectName: "annotationLines"
                // By position, so lines that repeat a text each show.
                model: CaptureRowRules.displayLines(root.annotation)
                delegate: SelectableText {
                    required property string modelData
                    objectName: "annotationLine"
                    Layout.fillWidth: true
                    text: modelData
                    font: root.annotationKind === "formula" ? root.formulaFont : Typography.callout
                    color: ThemeManager.primaryTextColor
                }
            }
        }
    }

    ColumnLayout {
        objectName: "ocrBlock"
        visible: !root.isEditing && root.annotation.length === 0 && root.ocrText.length > 0
        Layout.fillWidth: true
        spacing: 4

        // At most three lines of the preview.
        Item {
            visible: root.ocrPreview.length > 0
            Layout.fillWidth: true
            implicitHeight: Math.min(preview.implicitHeight, 3 * previewMetrics.lineSpacing)
            clip: true

            SelectableText {
                id: preview
                objectName: "ocrPreview"
                width: parent.width
                text: root.ocrPreview
                font: Typography.caption
                color: ThemeManager.secondaryTextColor
            }
            FontMetrics {
                id: previewMetrics
                font: Typography.caption
            }
        }

        Label {
            objectName: "fullTextToggle"
            text: CaptureRowRules.fullTextToggleText(root.ocrText, root.editState.showFullText)
            textFormat: Text.PlainText
            font.pixelSize: Typography.caption2.pixelSize
            font.underline: toggleHover.hovered
            color: ThemeManager.accentTextColor

            TapHandler {
                onTapped: root.editState.showFullText = !root.editState.showFullText
            }
            HoverHandler {
                id: toggleHover
                cursorShape: Qt.PointingHandCursor
            }
        }

        Rectangle {
            objectName: "fullTextArea"
            visible: root.editState.showFullText
            Layout.fillWidth: true
            implicitHeight: Math.min(fullText.implicitHeight + 12, 160)
            radius: 6
            color: Qt.rgba(SystemColors.quaternaryLabel.r, SystemColors.quaternaryLabel.g,
                           SystemColors.quaternaryLabel.b, SystemColors.quaternaryLabel.a * 0.5)

            Flickable {
                id: fullTextScroller
                anchors.fill: parent
                anchors.margins: 6
                clip: true
                contentWidth: width
                contentHeight: fullText.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {
                    policy: fullText.implicitHeight > fullTextScroller.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
                }

                SelectableText {
                    id: fullText
                    objectName: "ocrFullText"
                    width: parent.width
                    text: root.ocrText
                    font: Typography.caption
                    color: ThemeManager.primaryTextColor
                }
            }
        }
    }

    CaptureEditor {
        id: editor
        visible: root.isEditing
        Layout.fillWidth: true
        editState: root.editState
    }

    // The inset below: the column's spacing before an empty item.
    Item {
        Layout.preferredHeight: 0
    }
}
