pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui
import Quillora.Capture

// The frame every capture tool sheet shares: a fixed-size modal dialog window over
// the window that opens it, always dark, with the title and a close button in its
// header. Closing it in any way (the button, Escape, the window manager) reports
// nothing to the host; a sheet that saves emits its own signal and then closes.
ApplicationWindow {
    id: sheet

    // Header items of the sheet's own: before the title, and before the close button.
    property alias leadingHeaderItems: leadingHeader.data
    property alias trailingHeaderItems: trailingHeader.data
    // The sheet's body, under the header's divider.
    default property alias content: body.data
    // Where the body starts: a sheet that sizes itself to its body adds this.
    readonly property real bodyTop: body.y

    readonly property SystemColors colors: ToolSheetStyle.colors

    flags: Qt.Dialog
    modality: Qt.WindowModal
    minimumWidth: width
    maximumWidth: width
    color: sheet.colors.windowBackground

    palette.window: ToolSheetStyle.window
    palette.windowText: ToolSheetStyle.windowText
    palette.base: ToolSheetStyle.base
    palette.alternateBase: ToolSheetStyle.alternateBase
    palette.text: ToolSheetStyle.text
    palette.button: ToolSheetStyle.button
    palette.buttonText: ToolSheetStyle.buttonText
    palette.highlight: ToolSheetStyle.highlight
    palette.highlightedText: ToolSheetStyle.highlightedText
    palette.placeholderText: ToolSheetStyle.placeholderText
    palette.light: ToolSheetStyle.light
    palette.midlight: ToolSheetStyle.midlight
    palette.mid: ToolSheetStyle.mid
    palette.dark: ToolSheetStyle.dark
    palette.shadow: ToolSheetStyle.shadow
    palette.toolTipBase: ToolSheetStyle.toolTipBase
    palette.toolTipText: ToolSheetStyle.toolTipText
    palette.disabled.text: ToolSheetStyle.disabledText
    palette.disabled.windowText: ToolSheetStyle.disabledText
    palette.disabled.buttonText: ToolSheetStyle.disabledText

    // A sheet cannot be resized by hand. One that sizes itself to its body calls
    // setFixedHeight as the body grows or shrinks: the bound on the side the
    // height moves towards goes first, so the old one never holds the window.
    Component.onCompleted: sheet.setFixedHeight(sheet.height)
    function setFixedHeight(target) {
        if (target > sheet.maximumHeight) {
            sheet.maximumHeight = target
            sheet.minimumHeight = target
        } else {
            sheet.minimumHeight = target
            sheet.maximumHeight = target
        }
        sheet.height = target
    }

    onVisibleChanged: {
        if (!sheet.visible || !sheet.transientParent)
            return
        const owner = sheet.transientParent
        sheet.x = owner.x + Math.round((owner.width - sheet.width) / 2)
        sheet.y = owner.y + Math.round((owner.height - sheet.height) / 2)
    }

    Shortcut {
        sequences: [StandardKey.Cancel]
        context: Qt.WindowShortcut
        onActivated: sheet.close()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            objectName: "sheetHeader"
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 8

            Row {
                id: leadingHeader
                spacing: 8
                visible: children.length > 0
            }
            Label {
                objectName: "sheetTitle"
                text: sheet.title
                textFormat: Text.PlainText
                color: sheet.colors.label
                font.family: Typography.title3.family
                font.pixelSize: Typography.title3.pixelSize
                font.bold: true
            }
            Item {
                Layout.fillWidth: true
            }
            Row {
                id: trailingHeader
                spacing: 8
                visible: children.length > 0
            }
            ToolButton {
                objectName: "closeButton"
                flat: true
                padding: 0
                background: null
                contentItem: Icon {
                    name: "xmark.circle.fill"
                    size: Typography.title3.pixelSize + 4
                    color: sheet.colors.secondaryLabel
                }
                onClicked: sheet.close()
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: sheet.colors.separator
        }
        Item {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }
}
