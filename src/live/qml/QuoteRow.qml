pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui
import Quillora.Live

// One captured quote: the stream's title, how long ago it was taken, copy and delete,
// and the quote itself, selectable and always plain text.
ColumnLayout {
    id: root

    required property string quoteText
    required property string streamTitle
    required property string relativeTime

    signal copy
    signal deleteRequested

    spacing: 6

    Item { Layout.preferredHeight: 0 }
    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        Label {
            objectName: "quoteStreamTitle"
            Layout.fillWidth: true
            text: root.streamTitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: Typography.subheadline.family
            font.pixelSize: Typography.subheadline.pixelSize
            font.bold: true
            color: ThemeManager.primaryTextColor
        }
        Label {
            objectName: "quoteAge"
            text: root.relativeTime
            textFormat: Text.PlainText
            font: Typography.caption
            color: ThemeManager.secondaryTextColor
        }
        LiveIconButton {
            objectName: "copyQuoteButton"
            symbol: "doc.on.doc"
            tooltip: "Copy to clipboard"
            onClicked: root.copy()
        }
        LiveIconButton {
            objectName: "deleteQuoteButton"
            symbol: "trash"
            symbolColor: Qt.alpha(SystemColors.red, 0.7)
            tooltip: "Delete quote"
            onClicked: root.deleteRequested()
        }
    }
    // Selectable, never edited, never rich text: it came from the transcript.
    TextEdit {
        objectName: "quoteText"
        Layout.fillWidth: true
        text: root.quoteText
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        font: Typography.callout
        color: ThemeManager.primaryTextColor
        selectionColor: ThemeManager.accentColor
        selectedTextColor: "white"
    }
    Item { Layout.preferredHeight: 0 }
}
