pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Live
import Quillora.Ui

// "Journalist Brief": one coverage brief, its Markdown drawn (headings, lists,
// emphasis; nothing in it can load anything), with "Copy Markdown" and "Save As…",
// which take the Markdown as stored. A modal dialog window over the window that
// opens it; "Done", Return and the window manager's close all close it, and closing
// reports `dismissed`.
Window {
    id: root

    // May go before the window does, as the page lets go of it while this closes.
    required property CoverageBriefPanel panel
    signal dismissed

    objectName: "coverageBriefView"
    title: "Journalist Brief"
    width: 900
    height: 740
    minimumWidth: 720
    minimumHeight: 560
    flags: Qt.Dialog
    modality: Qt.WindowModal
    color: ThemeManager.backgroundColor

    onVisibleChanged: if (!root.visible) root.dismissed()

    Shortcut {
        sequences: ["Return", "Enter", StandardKey.Cancel]
        context: Qt.WindowShortcut
        onActivated: root.close()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 8

            ColumnLayout {
                spacing: 2
                Label {
                    text: "Journalist Brief"
                    textFormat: Text.PlainText
                    font.family: Typography.title3.family
                    font.pixelSize: Typography.title3.pixelSize
                    font.bold: true
                    color: ThemeManager.primaryTextColor
                }
                Label {
                    objectName: "coverageName"
                    Layout.fillWidth: true
                    text: root.panel?.coverageName ?? ""
                    textFormat: Text.PlainText
                    font: Typography.caption
                    color: ThemeManager.secondaryTextColor
                    elide: Text.ElideRight
                }
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                objectName: "copyMarkdownButton"
                text: "Copy Markdown"
                font: Typography.caption
                onClicked: root.panel.copyMarkdown()
            }
            Button {
                objectName: "saveAsButton"
                text: "Save As\u2026"
                font: Typography.caption
                onClicked: root.panel.saveAs()
            }
            Button {
                objectName: "doneButton"
                text: "Done"
                highlighted: true
                onClicked: root.close()
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: SystemColors.separator
        }
        ScrollView {
            id: bodyScroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn

            TextEdit {
                objectName: "briefBody"
                width: bodyScroll.availableWidth
                padding: 16
                text: root.panel?.bodyRichText ?? ""
                textFormat: TextEdit.RichText
                readOnly: true
                selectByMouse: true
                selectByKeyboard: true
                wrapMode: TextEdit.Wrap
                font: Typography.body
                color: ThemeManager.primaryTextColor
                selectionColor: ThemeManager.accentColor
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: SystemColors.separator
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            Label {
                objectName: "providerText"
                text: root.panel?.providerText ?? ""
                textFormat: Text.PlainText
                font: Typography.caption
                color: SystemColors.tertiaryLabel
            }
            Item {
                Layout.fillWidth: true
            }
            Label {
                objectName: "createdText"
                text: root.panel?.createdText ?? ""
                textFormat: Text.PlainText
                font: Typography.caption
                color: SystemColors.tertiaryLabel
            }
        }
    }
}
