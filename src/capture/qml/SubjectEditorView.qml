pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui
import Quillora.Capture

// The notation editor of one subject: a verbatim preview, the input field and the
// subject's palette, whose clicks insert at the caret. The text leaves only through
// `save`, emitted once before the sheet closes.
ToolSheet {
    id: root

    // The subject whose palette, title and preview face the sheet shows.
    property alias subject: editor.subject
    // The notation as edited; the host gives its starting value.
    property alias text: editor.text

    signal save(string text)

    title: editor.title
    width: 450
    height: 520

    SubjectEditorModel {
        id: editor
        objectName: "subjectEditorModel"
    }

    leadingHeaderItems: Icon {
        objectName: "subjectIcon"
        name: editor.icon
        size: Typography.title3.pixelSize + 4
        color: root.colors.accent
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
            ScrollView {
                id: previewBox
                objectName: "previewBox"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(80, Math.max(40, preview.implicitHeight))
                contentWidth: availableWidth
                background: Rectangle {
                    readonly property color fill: root.colors.quaternaryFill
                    radius: 6
                    // Half as strong as the fill, which is itself faint.
                    color: Qt.rgba(fill.r, fill.g, fill.b, fill.a * 0.5)
                }

                Label {
                    id: preview
                    objectName: "preview"
                    width: previewBox.availableWidth
                    padding: 8
                    wrapMode: Text.Wrap
                    // The text as typed: no markup is read, and spaces show as blank.
                    text: editor.showsPlaceholder ? "Use the symbols below to build notation" : editor.text
                    textFormat: Text.PlainText
                    color: editor.showsPlaceholder ? root.colors.tertiaryLabel : root.colors.label
                    font.family: editor.previewIsMonospaced ? Typography.monospaced(Typography.body).family
                                                            : Typography.serif(Typography.body).family
                    font.pixelSize: Typography.body.pixelSize
                    font.italic: !editor.previewIsMonospaced
                }
            }
        }

        // Input
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 4
            spacing: 4

            SheetCaption {
                text: "Input"
            }
            ScrollView {
                objectName: "inputBox"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(80, Math.max(50, inputField.implicitHeight))
                background: Rectangle {
                    radius: 6
                    color: root.colors.quaternaryFill
                }

                TextArea {
                    id: inputField
                    objectName: "inputField"
                    padding: 4
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    font: Typography.monospaced(Typography.body)
                    color: root.colors.label
                    selectByMouse: true
                    background: null
                    // No binding to the model's text: a binding would replace the text,
                    // and reset the caret, before a palette click could place it. The
                    // caret starts at the end, where a first click goes on the text.
                    Component.onCompleted: {
                        text = editor.text
                        cursorPosition = length
                    }
                    onTextChanged: editor.text = text

                    // A palette click puts its entry at the caret; the caret goes after
                    // it, so typing goes on from there.
                    function insert(symbol) {
                        const caret = editor.insertSymbol(symbol, selectionStart, selectionEnd)
                        text = editor.text
                        cursorPosition = caret
                    }
                    // Anything else that changes the model's text (Clear, the host).
                    Connections {
                        target: editor
                        function onTextChanged() {
                            if (inputField.text !== editor.text) {
                                inputField.text = editor.text
                                inputField.cursorPosition = inputField.length
                            }
                        }
                    }
                }
            }
        }

        SheetDivider {
            Layout.topMargin: 6
            Layout.bottomMargin: 6
        }

        ScrollView {
            objectName: "paletteScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            contentWidth: availableWidth
            // The bar lies over the content; the last column keeps clear of it.
            rightPadding: ScrollBar.vertical.width + 2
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
                        required property int index
                        objectName: "symbol:" + index
                        face: modelData.display
                        label: modelData.label
                        toolTipText: modelData.label
                        faceSize: 16
                        labelSize: 7
                        minimumHeight: 42
                        cornerRadius: 4
                        fillColor: root.colors.quaternaryFill
                        labelColor: root.colors.secondaryLabel
                        textColor: root.colors.label
                        onClicked: inputField.insert(modelData)
                    }
                }
            }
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
                objectName: "insertButton"
                text: "Insert"
                enabled: editor.canInsert
                onClicked: {
                    root.save(editor.text)
                    root.close()
                }
            }
        }
    }
}
