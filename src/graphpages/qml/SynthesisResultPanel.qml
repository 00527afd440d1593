pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.GraphPages
import Quillora.Ui

// The compiled document: its title with "Copy Markdown" and "Back to Map", then its
// Markdown as plain, selectable text; nothing in it is rendered.
ColumnLayout {
    id: root

    required property SynthesisPageModel model

    objectName: "synthesisResultPanel"
    spacing: 0

    RowLayout {
        Layout.fillWidth: true
        Layout.margins: 12
        spacing: 8
        Label {
            objectName: "documentTitle"
            Layout.fillWidth: true
            text: root.model.documentTitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Typography.headline
            color: ThemeManager.primaryTextColor
        }
        Button {
            objectName: "copyDocumentButton"
            text: "Copy Markdown"
            font: Typography.caption
            onClicked: root.model.copyMarkdown()
        }
        Button {
            objectName: "backToMapButton"
            text: "Back to Map"
            font: Typography.caption
            onClicked: root.model.backToMap()
        }
    }
    Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: SystemColors.separator }

    ScrollView {
        id: scroller
        Layout.fillWidth: true
        Layout.fillHeight: true
        contentWidth: availableWidth

        SelectableText {
            objectName: "documentBody"
            width: scroller.availableWidth
            padding: 16
            text: root.model.documentBody
            font: Typography.body
            color: ThemeManager.primaryTextColor
        }
    }
}
