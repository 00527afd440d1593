import QtQuick
import QtQuick.Controls
import Quillora.Ui

// A plain multi-line field of the capture editor: one line high when empty,
// growing to five lines, then scrolling. Return types a line break; nothing here
// saves.
ScrollView {
    id: root

    property alias text: area.text
    property alias placeholderText: area.placeholderText
    property alias textFont: area.font
    property color fill: "transparent"
    readonly property alias textArea: area
    readonly property FontMetrics metrics: FontMetrics {
        font: area.font
    }

    function focusField() {
        area.forceActiveFocus();
        area.cursorPosition = area.length;
    }

    implicitHeight: Math.min(Math.max(area.contentHeight, root.metrics.height), 5 * root.metrics.lineSpacing)
                    + area.topPadding + area.bottomPadding
    contentWidth: availableWidth
    clip: true

    TextArea {
        id: area
        objectName: "textArea"
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        padding: 4
        selectByMouse: true
        color: ThemeManager.primaryTextColor
        background: Rectangle {
            radius: 4
            color: root.fill
        }
    }
}
