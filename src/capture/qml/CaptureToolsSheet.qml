pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui
import Quillora.Capture

// The launcher of one capture's tools: the three general editors, which the host
// opens, and one tile per enabled subject, whose notation editor the sheet opens
// over itself. That editor's text is appended to `editAnnotation`; the other
// tiles only report the choice.
ToolSheet {
    id: root

    // The capture's annotation as the host edits it. The sheet only appends to it;
    // the host takes the new value from the change signal.
    property string editAnnotation
    // The subject notation editor while it is up over the sheet.
    property SubjectEditorView presentedEditor: null

    signal mathEditor()
    signal codeEditor()
    signal annotate()

    title: "Tools"
    width: 400
    // As tall as the tiles need, so a few rows of them never scroll; only a body
    // taller than the screen does.
    readonly property real naturalHeight: root.bodyTop + scroll.contentHeight
    readonly property real fittedHeight: Screen.desktopAvailableHeight > 0
                                         ? Math.min(naturalHeight, Screen.desktopAvailableHeight - 80)
                                         : naturalHeight
    height: 380 // until the body is measured
    onFittedHeightChanged: root.setFixedHeight(root.fittedHeight)

    onVisibleChanged: {
        if (!root.visible && root.presentedEditor)
            root.presentedEditor.close()
    }

    function openSubjectEditor(subject) {
        const editor = subjectEditorSheet.createObject(root, {subject: subject, text: "", transientParent: root})
        root.presentedEditor = editor
        editor.show()
    }

    CaptureToolsModel {
        id: tools
        objectName: "captureToolsModel"
    }

    Component {
        id: subjectEditorSheet

        SubjectEditorView {
            id: editor
            objectName: "subjectEditor"
            onSave: text => {
                // Exactly after the last character, with no separator.
                root.editAnnotation = root.editAnnotation + text
                root.close()
            }
            onVisibleChanged: {
                if (editor.visible)
                    return
                if (root.presentedEditor === editor)
                    root.presentedEditor = null
                editor.destroy()
            }
        }
    }

    ScrollView {
        id: scroll
        objectName: "toolsScroll"
        anchors.fill: parent
        contentWidth: availableWidth
        contentHeight: column.implicitHeight + 32
        ScrollBar.vertical.policy: ScrollBar.AsNeeded

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: scroll.availableWidth - 32
            spacing: 16

            SheetHeading {
                text: "Editors"
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                ToolTile {
                    objectName: "mathTile"
                    symbol: "function"
                    title: "Math"
                    symbolColor: root.colors.orange
                    titleColor: root.colors.label
                    fillColor: Qt.alpha(root.colors.orange, 0.1)
                    onClicked: root.mathEditor()
                }
                ToolTile {
                    objectName: "codeTile"
                    symbol: "chevron.left.forwardslash.chevron.right"
                    title: "Code"
                    symbolColor: root.colors.green
                    titleColor: root.colors.label
                    fillColor: Qt.alpha(root.colors.green, 0.1)
                    onClicked: root.codeEditor()
                }
                ToolTile {
                    objectName: "annotateTile"
                    symbol: "pencil.tip.crop.circle"
                    title: "Annotate"
                    symbolColor: root.colors.blue
                    titleColor: root.colors.label
                    fillColor: Qt.alpha(root.colors.blue, 0.1)
                    onClicked: root.annotate()
                }
            }

            SheetDivider {
                visible: tools.showsSubjectEditors
            }
            SheetHeading {
                objectName: "subjectEditorsHeading"
                visible: tools.showsSubjectEditors
                text: "Subject Editors"
            }
            Label {
                objectName: "subjectEditorsHint"
                visible: tools.showsSubjectEditors
                text: "Open a dedicated editor with symbols for your subject"
                textFormat: Text.PlainText
                font: Typography.caption2
                color: root.colors.tertiaryLabel
            }
            Grid {
                id: subjectGrid
                objectName: "subjectGrid"
                Layout.fillWidth: true
                visible: tools.showsSubjectEditors
                columns: 4
                spacing: 8

                Repeater {
                    model: tools.subjects

                    ToolTile {
                        id: subjectTile
                        // The row's roles; "icon" would clash with the button's own.
                        required property var model
                        readonly property bool isPrimary: model.isPrimary
                        readonly property color tint: isPrimary ? root.colors.accent : root.colors.secondaryLabel
                        objectName: "subjectTile:" + model.name
                        // Four equal columns, however few tiles there are.
                        width: (subjectGrid.width - 3 * subjectGrid.spacing) / 4
                        symbol: model.icon
                        title: model.name
                        symbolColor: tint
                        titleColor: tint
                        fillColor: Qt.alpha(tint, 0.15)
                        borderColor: isPrimary ? root.colors.accent : "transparent"
                        onClicked: root.openSubjectEditor(subjectTile.model.subject)
                    }
                }
            }
            Row {
                objectName: "primaryLine"
                visible: tools.showsPrimaryLine
                spacing: 4

                Icon {
                    name: "info.circle"
                    size: Typography.caption2.pixelSize + 2
                    color: root.colors.tertiaryLabel
                }
                Label {
                    objectName: "primaryLineText"
                    text: tools.primaryLine
                    textFormat: Text.PlainText
                    font: Typography.caption2
                    color: root.colors.tertiaryLabel
                }
            }
        }
    }
}
