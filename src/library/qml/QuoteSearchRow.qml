pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// A captured quote: its stream, a button that copies it with attribution, and the
// quote, which can be selected.
ColumnLayout {
    id: root

    required property string sourceTitle
    required property string text
    signal copyRequested()

    spacing: 4

    SearchSourceLine {
        Layout.fillWidth: true
        symbol: "quote.bubble"
        title: root.sourceTitle
        titleFills: true

        ToolButton {
            objectName: "copyQuoteButton"
            flat: true
            padding: 2
            background: null
            contentItem: Icon { name: "doc.on.doc"; size: Typography.caption2.pixelSize; color: ThemeManager.secondaryTextColor }
            ToolTip.visible: hovered
            ToolTip.delay: 500
            ToolTip.text: "Copy with attribution"
            onClicked: root.copyRequested()
        }
    }
    TextEdit {
        objectName: "hitText"
        Layout.fillWidth: true
        // A TextEdit has no line limit of its own: the height shows three lines at most.
        Layout.maximumHeight: Math.ceil(fontMetrics.lineSpacing * 3)
        clip: true
        text: root.text
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        font: Typography.body
        color: ThemeManager.primaryTextColor
        selectionColor: Qt.alpha(ThemeManager.accentColor, 0.4)
        FontMetrics { id: fontMetrics; font: Typography.body }
    }
}
