pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui
import Quillora.Live

// "Captured Quotes": the quotes taken since the page opened, newest first, each to
// copy in its citation form or delete; "Copy All" copies them oldest first. It
// follows the monitor's list while it is open.
LiveSheet {
    id: root

    required property LiveMonitorService monitor

    objectName: "quotesSheet"
    title: "Captured Quotes"
    width: 640
    height: 520
    minimumWidth: 560
    minimumHeight: 420

    LiveQuotesPanel {
        id: panel
        objectName: "quotesPanel"
        monitor: root.monitor
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        context: Qt.WindowShortcut
        onActivated: root.cancel()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 8
            Label {
                text: "Captured Quotes"
                textFormat: Text.PlainText
                font.family: Typography.title3.family
                font.pixelSize: Typography.title3.pixelSize
                font.bold: true
                color: ThemeManager.primaryTextColor
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "copyAllButton"
                visible: panel.hasQuotes
                text: "Copy All"
                font: Typography.caption
                onClicked: panel.copyAll()
            }
            Button {
                objectName: "doneButton"
                text: "Done"
                highlighted: true
                onClicked: root.cancel()
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: SystemColors.separator
        }

        ListView {
            objectName: "quoteList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: panel.hasQuotes
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            model: panel.quotes
            delegate: Item {
                id: row
                required property var model
                objectName: "quoteRow_" + row.model.id
                width: ListView.view.width
                height: content.implicitHeight + 1

                QuoteRow {
                    id: content
                    x: 16
                    width: parent.width - 32
                    quoteText: row.model.text
                    streamTitle: row.model.streamTitle
                    relativeTime: panel.relativeTime(row.model.createdAt)
                    onCopy: panel.copyQuote(row.model.id)
                    onDeleteRequested: panel.deleteQuote(row.model.id)
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    x: 16
                    width: parent.width - 32
                    height: 1
                    color: SystemColors.separator
                }
            }
        }

        LiveEmptyState {
            objectName: "quotesEmptyState"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !panel.hasQuotes
            symbol: "quote.bubble"
            title: "No quotes captured yet"
            hint: "Click the quote button on any stream to capture the last 30s of transcript."
        }
    }
}
