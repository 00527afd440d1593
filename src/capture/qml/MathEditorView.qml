pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui
import Quillora.Capture

// The math formula editor: a live readable preview, the LaTeX field and a palette
// of symbols and templates whose clicks append to the formula. The formula leaves
// only through `save`, emitted once before the sheet closes.
ToolSheet {
    id: root

    // The formula as edited; the host gives its starting value.
    property alias latexText: editor.latexText

    signal save(string text)

    title: "Math Formula Editor"
    width: 500
    height: 580

    MathEditorModel {
        id: editor
        objectName: "mathEditorModel"
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Preview
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 8
            spacing: 4

            SheetCaption {
                text: "Preview"
            }
            Rectangle {
                objectName: "previewBox"
                Layout.fillWidth: true
                implicitHeight: Math.max(50, previewContent.implicitHeight + 16)
                radius: 6
                color: editor.showsPlaceholder ? root.colors.quaternaryFill
                                               : Qt.alpha(root.colors.orange, 0.08)

                Label {
                    objectName: "previewPlaceholder"
                    anchors.left: parent.left
                    anchors.leftMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    visible: editor.showsPlaceholder
                    text: "Type or use buttons below to build a formula"
                    textFormat: Text.PlainText
                    font: Typography.body
                    color: root.colors.tertiaryLabel
                }
                Column {
                    id: previewContent
                    objectName: "previewLines"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.margins: 8
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !editor.showsPlaceholder
                    spacing: 4

                    Repeater {
                        model: editor.previewLines

                        Label {
                            required property string modelData
                            width: previewContent.width
                            text: modelData
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: root.colors.label
                            font.family: Typography.serif(Typography.title3).family
                            font.pixelSize: Typography.title3.pixelSize
                            font.italic: true
                        }
                    }
                }
            }
        }

        // LaTeX
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 8
            spacing: 4

            SheetCaption {
                text: "LaTeX"
            }
            ScrollView {
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(100, Math.max(60, latexField.implicitHeight))
                background: Rectangle {
                    radius: 6
                    color: root.colors.quaternaryFill
                }

                TextArea {
                    id: latexField
                    objectName: "latexField"
                    padding: 4
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    font: Typography.monospaced(Typography.body)
                    color: root.colors.label
                    background: null
                    // No binding to the model's text: a binding would replace the text,
                    // and reset the caret, before a palette click could place it. The
                    // caret starts at the end, where a first click goes on the text.
                    Component.onCompleted: {
                        text = editor.latexText
                        cursorPosition = length
                    }
                    onTextChanged: editor.latexText = text

                    // A palette click puts its entry at the caret; the caret goes after
                    // it, so typing goes on from there.
                    function insert(symbol) {
                        const caret = editor.insertSymbol(symbol, selectionStart, selectionEnd)
                        text = editor.latexText
                        cursorPosition = caret
                    }
                    // Anything else that changes the model's text (Clear, the host).
                    Connections {
                        target: editor
                        function onLatexTextChanged() {
                            if (latexField.text !== editor.latexText) {
                                latexField.text = editor.latexText
                                latexField.cursorPosition = latexField.length
                            }
                        }
                    }
                }
            }
        }

        SheetDivider {
            Layout.topMargin: 8
            Layout.bottomMargin: 8
        }

        TabBar {
            id: categoryBar
            objectName: "categoryBar"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            currentIndex: editor.selectedCategory
            onCurrentIndexChanged: editor.selectedCategory = currentIndex

            Repeater {
                model: editor.categories

                TabButton {
                    required property string modelData
                    text: modelData
                    font: Typography.callout
                }
            }
        }

        ScrollView {
            objectName: "paletteScroll"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            Layout.preferredHeight: Math.min(180, paletteGrid.implicitHeight)
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn

            GridLayout {
                id: paletteGrid
                objectName: "paletteGrid"
                width: parent.width
                columns: 6
                columnSpacing: 4
                rowSpacing: 4

                Repeater {
                    model: editor.symbols

                    PaletteButton {
                        required property var modelData
                        objectName: "symbol:" + modelData.label
                        face: modelData.display
                        label: modelData.label
                        toolTipText: modelData.latex
                        faceSize: 18
                        labelSize: 8
                        minimumHeight: 44
                        fillColor: root.colors.quaternaryFill
                        labelColor: root.colors.secondaryLabel
                        textColor: root.colors.label
                        onClicked: latexField.insert(modelData)
                    }
                }
            }
        }

        Item {
            Layout.fillHeight: true
        }
        SheetDivider {}

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 8

            SmallButton {
                objectName: "clearButton"
                text: "Clear"
                onClicked: editor.clear()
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
                enabled: editor.canSave
                onClicked: {
                    root.save(editor.latexText)
                    root.close()
                }
            }
        }
    }
}
