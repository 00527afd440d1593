pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui
import Quillora.Capture

// Frame annotation: arrows, ellipses, boxes, highlights and labels drawn over a
// capture's image. The marks are never stored; Save hands the host one line that
// describes them, through `save`, and closes.
ToolSheet {
    id: root

    // The capture's image file; it is only ever read, as a local file.
    property alias imagePath: overlay.imagePath

    signal save(string description)

    title: "Annotate Frame"
    width: 650
    height: 550

    AnnotationOverlayModel {
        id: overlay
        objectName: "annotationModel"
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            objectName: "toolbar"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 6
            Layout.bottomMargin: 6
            spacing: 12

            Repeater {
                model: overlay.tools

                AbstractButton {
                    id: toolButton
                    required property var modelData
                    readonly property bool selected: overlay.currentTool === modelData.tool
                    objectName: "tool:" + modelData.name
                    focusPolicy: Qt.NoFocus
                    leftPadding: 8
                    rightPadding: 8
                    topPadding: 4
                    bottomPadding: 4
                    background: Rectangle {
                        radius: 6
                        color: toolButton.selected ? Qt.alpha(root.colors.accent, 0.2) : "transparent"
                    }
                    contentItem: Column {
                        spacing: 2
                        Icon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            name: toolButton.modelData.symbol
                            size: Typography.body.pixelSize + 3
                            color: toolButton.selected ? root.colors.accent : root.colors.secondaryLabel
                        }
                        Text {
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: toolButton.modelData.name
                            textFormat: Text.PlainText
                            font: Typography.caption2
                            color: toolButton.selected ? root.colors.accent : root.colors.secondaryLabel
                        }
                    }
                    onClicked: overlay.currentTool = modelData.tool
                }
            }
            Rectangle {
                implicitWidth: 1
                implicitHeight: 24
                color: root.colors.separator
            }
            Repeater {
                model: overlay.colors

                AbstractButton {
                    id: swatch
                    required property color modelData
                    required property int index
                    objectName: "swatch:" + index
                    focusPolicy: Qt.NoFocus
                    implicitWidth: 20
                    implicitHeight: 20
                    background: Rectangle {
                        radius: 10
                        color: swatch.modelData
                        Rectangle {
                            anchors.fill: parent
                            radius: 10
                            color: "transparent"
                            border.width: 2
                            border.color: overlay.currentColor === swatch.index ? root.colors.label : "transparent"
                        }
                    }
                    onClicked: overlay.currentColor = index
                }
            }
            Item {
                Layout.fillWidth: true
            }
            SmallButton {
                objectName: "undoButton"
                text: "Undo"
                enabled: overlay.count > 0
                onClicked: overlay.undo()
            }
            SmallButton {
                objectName: "clearAllButton"
                text: "Clear All"
                enabled: overlay.count > 0
                onClicked: overlay.clearAll()
            }
        }
        SheetDivider {}

        Rectangle {
            objectName: "canvasArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: "black"
            clip: true

            Image {
                objectName: "frameImage"
                anchors.fill: parent
                source: overlay.imageUrl
                fillMode: Image.PreserveAspectFit
                asynchronous: false
                cache: false
            }
            AnnotationCanvas {
                objectName: "annotationCanvas"
                anchors.fill: parent
                model: overlay
            }
        }

        RowLayout {
            objectName: "labelRow"
            visible: overlay.showsLabelField
            Layout.fillWidth: true
            Layout.margins: 8
            spacing: 8

            TextField {
                objectName: "labelField"
                Layout.fillWidth: true
                Layout.maximumWidth: 300
                placeholderText: "Label text..."
                text: overlay.annotationText
                onTextChanged: overlay.annotationText = text
            }
            Label {
                text: "Drag on image to place"
                textFormat: Text.PlainText
                font: Typography.caption
                color: root.colors.secondaryLabel
            }
            Item {
                Layout.fillWidth: true
            }
        }
        SheetDivider {}

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 8

            Label {
                objectName: "countLabel"
                text: overlay.countText
                textFormat: Text.PlainText
                font: Typography.caption
                color: root.colors.secondaryLabel
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                objectName: "cancelButton"
                text: "Cancel"
                onClicked: root.close()
            }
            ProminentButton {
                objectName: "saveButton"
                text: "Save"
                onClicked: {
                    root.save(overlay.description())
                    root.close()
                }
            }
        }
    }
}
