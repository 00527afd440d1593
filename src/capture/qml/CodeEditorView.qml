pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui
import Quillora.Capture

// The code editor: the code a frame shows, corrected by hand or with snippets,
// saved as a Markdown fenced block of the chosen language through `save`.
ToolSheet {
    id: root

    // The code as edited; the host gives its starting value.
    property alias code: editor.code

    signal save(string text)

    title: "Code Editor"
    width: 550
    height: 480

    CodeEditorModel {
        id: editor
        objectName: "codeEditorModel"
    }

    trailingHeaderItems: RowLayout {
        width: 180
        spacing: 6

        Label {
            text: "Language:"
            textFormat: Text.PlainText
            color: root.colors.label
        }
        ComboBox {
            id: languagePicker
            objectName: "languagePicker"
            Layout.fillWidth: true
            model: editor.languages
            textRole: "name"
            valueRole: "language"
            currentIndex: editor.language
            onActivated: editor.language = currentValue

            delegate: ItemDelegate {
                id: entry
                required property var modelData
                required property int index
                objectName: "language:" + modelData.name
                width: languagePicker.width
                highlighted: languagePicker.highlightedIndex === index
                contentItem: Row {
                    spacing: 6
                    Icon {
                        name: entry.modelData.icon
                        size: 14
                        color: root.colors.label
                    }
                    Text {
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        text: entry.modelData.name
                        textFormat: Text.PlainText
                        color: root.colors.label
                        font: Typography.body
                    }
                }
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "infoBar"
            Layout.fillWidth: true
            implicitHeight: infoRow.implicitHeight + 8
            color: Qt.alpha(editor.color, 0.1)

            RowLayout {
                id: infoRow
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 6

                Icon {
                    objectName: "languageIcon"
                    name: editor.icon
                    size: Typography.caption.pixelSize + 4
                    color: editor.color
                }
                Label {
                    objectName: "languageName"
                    text: editor.languageName
                    textFormat: Text.PlainText
                    font.family: Typography.caption.family
                    font.pixelSize: Typography.caption.pixelSize
                    font.bold: true
                    color: editor.color
                }
                Item {
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "fileExtension"
                    text: editor.fileExtension
                    textFormat: Text.PlainText
                    font: Typography.monospaced(Typography.caption)
                    color: root.colors.secondaryLabel
                }
            }
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            background: Rectangle {
                color: Qt.rgba(0.12, 0.12, 0.15, 1)
            }

            TextArea {
                id: codeField
                objectName: "codeField"
                padding: 8
                textFormat: TextEdit.PlainText
                font: Typography.monospaced(Typography.body)
                color: editor.textColor
                selectByMouse: true
                background: null
                text: editor.code
                onTextChanged: editor.code = text

                // A chip appends through the model; the caret stays where it was.
                Connections {
                    target: editor
                    function onCodeChanged() {
                        if (codeField.text === editor.code)
                            return
                        const caret = codeField.cursorPosition
                        codeField.text = editor.code
                        codeField.cursorPosition = Math.min(caret, codeField.length)
                    }
                }
            }
        }
        SheetDivider {}

        Flickable {
            objectName: "snippetBar"
            Layout.fillWidth: true
            implicitHeight: chips.implicitHeight + 12
            contentWidth: chips.implicitWidth + 32
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Row {
                id: chips
                x: 16
                y: 6
                spacing: 6

                Repeater {
                    model: editor.snippets

                    AbstractButton {
                        id: chip
                        required property var modelData
                        objectName: "snippet:" + modelData.label
                        focusPolicy: Qt.NoFocus
                        leftPadding: 8
                        rightPadding: 8
                        topPadding: 4
                        bottomPadding: 4
                        background: Rectangle {
                            radius: 4
                            color: Qt.alpha(editor.color, 0.15)
                        }
                        contentItem: Text {
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            text: chip.modelData.label
                            textFormat: Text.PlainText
                            font: Typography.monospaced(Typography.caption)
                            color: editor.color
                        }
                        onClicked: editor.appendSnippet(modelData)
                    }
                }
            }
        }
        SheetDivider {}

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 8

            Label {
                objectName: "lineCount"
                text: editor.lineCountText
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
                text: editor.saveTitle
                enabled: editor.canSave
                onClicked: {
                    root.save(editor.savedText())
                    root.close()
                }
            }
        }
    }
}
