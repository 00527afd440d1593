pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Capture
import Quillora.Player
import Quillora.Ui

// A capture row's body while it is edited: the annotation field, the recognised
// text behind its "Raw OCR" toggle, and Save, the subject's editor, the tools and
// Cancel. The fields are the capture's edit state, so they outlive the delegate;
// the sheets that the buttons raise are presented by the list's sheet host.
ColumnLayout {
    id: root
    objectName: "captureEditor"

    required property CaptureEditState editState

    function focusAnnotation() {
        annotationField.focusField();
    }

    spacing: 6

    Label {
        text: "LaTeX / Formula:"
        textFormat: Text.PlainText
        font: Typography.caption2
        color: ThemeManager.secondaryTextColor
    }

    CaptureEditField {
        id: annotationField
        objectName: "annotationField"
        Layout.fillWidth: true
        placeholderText: "LaTeX notation..."
        textFont: Typography.monospaced(Typography.caption)
        fill: Qt.rgba(SystemColors.orange.r, SystemColors.orange.g, SystemColors.orange.b, 0.1)
        text: root.editState.editAnnotation
        onTextChanged: root.editState.editAnnotation = text
    }

    AbstractButton {
        id: rawToggle
        objectName: "rawOcrToggle"
        padding: 0
        focusPolicy: Qt.TabFocus
        onClicked: root.editState.showRawOCR = !root.editState.showRawOCR
        contentItem: Row {
            spacing: 4
            Icon {
                objectName: "rawOcrChevron"
                anchors.verticalCenter: parent.verticalCenter
                name: root.editState.showRawOCR ? "chevron.down" : "chevron.right"
                size: Typography.caption2.pixelSize
                color: SystemColors.tertiaryLabel
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: "Raw OCR"
                textFormat: Text.PlainText
                font: Typography.caption2
                color: SystemColors.tertiaryLabel
            }
        }
        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }

    CaptureEditField {
        id: ocrField
        objectName: "ocrField"
        visible: root.editState.showRawOCR
        Layout.fillWidth: true
        placeholderText: "Extracted text..."
        textFont: Typography.caption
        fill: SystemColors.quaternaryLabel
        text: root.editState.editOCR
        onTextChanged: root.editState.editOCR = text
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 6

        SmallButton {
            objectName: "saveCaptureButton"
            text: "Save"
            font: Typography.caption
            // Filled with the accent: the one prominent button of the row.
            palette.button: ThemeManager.accentColor
            palette.buttonText: "white"
            onClicked: root.editState.save()
        }
        SmallButton {
            objectName: "subjectButton"
            font: Typography.caption
            onClicked: root.editState.pressSubjectButton()
            contentItem: Row {
                spacing: 4
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: root.editState.subjectButtonIcon
                    size: Typography.caption.pixelSize
                    color: ThemeManager.primaryTextColor
                }
                Label {
                    objectName: "subjectButtonName"
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.editState.subjectButtonName
                    textFormat: Text.PlainText
                    font: Typography.caption
                    color: ThemeManager.primaryTextColor
                }
            }
        }
        ControlsBarButton {
            objectName: "toolsButton"
            symbol: "ellipsis.circle"
            padding: 2
            symbolSize: Typography.title3.pixelSize
            symbolColor: ThemeManager.secondaryTextColor
            tooltip: "More tools, editors, and symbol palettes"
            onClicked: root.editState.openToolsSheet()
        }
        Item {
            Layout.fillWidth: true
        }
        SmallButton {
            objectName: "cancelCaptureButton"
            text: "Cancel"
            font: Typography.caption
            onClicked: root.editState.cancel()
        }
    }
}
