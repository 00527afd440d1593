pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Live
import Quillora.Ui

// The selected coverage on the history page: its heading, four figures, actions,
// streams and first quotes. Captures are only counted.
ScrollView {
    id: root

    required property CoverageHistoryModel model

    contentWidth: availableWidth
    ScrollBar.vertical.policy: ScrollBar.AlwaysOn

    ColumnLayout {
        width: root.availableWidth - 32
        x: 16
        y: 16
        spacing: 16

        ColumnLayout {
            spacing: 4
            Label {
                objectName: "coverageTitle"
                Layout.fillWidth: true
                text: root.model.title
                textFormat: Text.PlainText
                font.family: Typography.title2.family
                font.pixelSize: Typography.title2.pixelSize
                font.bold: true
                color: ThemeManager.primaryTextColor
                wrapMode: Text.Wrap
            }
            RowLayout {
                spacing: 12
                RowLayout {
                    spacing: 4
                    Icon {
                        name: "calendar"
                        size: Typography.caption.pixelSize
                        color: ThemeManager.secondaryTextColor
                    }
                    Label {
                        objectName: "dateRange"
                        text: root.model.dateRangeText
                        textFormat: Text.PlainText
                        font: Typography.caption
                        color: ThemeManager.secondaryTextColor
                    }
                }
                RowLayout {
                    spacing: 4
                    Icon {
                        name: root.model.isRunning ? "dot.radiowaves.left.and.right" : "stop.fill"
                        size: Typography.caption.pixelSize
                        color: root.model.isRunning ? SystemColors.green : ThemeManager.secondaryTextColor
                    }
                    Label {
                        objectName: "statusText"
                        text: root.model.statusText
                        textFormat: Text.PlainText
                        font: Typography.caption
                        color: root.model.isRunning ? SystemColors.green : ThemeManager.secondaryTextColor
                    }
                }
            }
        }

        RowLayout {
            spacing: 20
            CoverageFigure { symbol: "antenna.radiowaves.left.and.right"; count: root.model.streamCount; label: "streams" }
            CoverageFigure { symbol: "quote.bubble"; count: root.model.quoteCount; label: "quotes" }
            CoverageFigure { symbol: "camera"; count: root.model.captureCount; label: "captures" }
            CoverageFigure { symbol: "sparkles"; count: root.model.briefCount; label: "briefs" }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            CoverageActionButton {
                objectName: "openBriefButton"
                visible: root.model.canOpenBrief
                symbol: "doc.text"
                text: "Open Brief"
                onClicked: root.model.openBrief()
            }
            CoverageActionButton {
                objectName: "briefButton"
                symbol: "sparkles"
                text: root.model.briefButtonTitle
                enabled: !root.model.isGenerating
                onClicked: root.model.startBriefGeneration()
            }
            CoverageActionButton {
                objectName: "exportButton"
                symbol: "square.and.arrow.up"
                text: "Export Bundle\u2026"
                onClicked: root.model.exportBundle()
            }
            CoverageActionButton {
                objectName: "endCoverageButton"
                visible: root.model.isRunning
                symbol: "stop.circle"
                text: "End Coverage"
                onClicked: root.model.endShownCoverage()
            }
            Item {
                Layout.fillWidth: true
            }
            CoverageActionButton {
                objectName: "deleteButton"
                symbol: "trash"
                text: "Delete"
                tint: SystemColors.red
                onClicked: root.model.requestDelete()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: SystemColors.separator
        }

        Label {
            objectName: "streamsHeading"
            visible: text.length > 0
            Layout.topMargin: 4
            text: root.model.streamsHeading
            textFormat: Text.PlainText
            font: Typography.headline
            color: ThemeManager.primaryTextColor
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Repeater {
                model: root.model.streams
                CoverageStreamRow {
                    Layout.fillWidth: true
                }
            }
        }

        Label {
            objectName: "quotesHeading"
            visible: text.length > 0
            Layout.topMargin: 4
            text: root.model.quotesHeading
            textFormat: Text.PlainText
            font: Typography.headline
            color: ThemeManager.primaryTextColor
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            Repeater {
                objectName: "quoteRows"
                model: root.model.shownQuotes
                CoverageQuoteRow {
                    Layout.fillWidth: true
                }
            }
            Label {
                objectName: "moreQuotes"
                visible: text.length > 0
                text: root.model.moreQuotesText
                textFormat: Text.PlainText
                font: Typography.caption
                color: SystemColors.tertiaryLabel
            }
        }

        Item {
            Layout.minimumHeight: 20
        }
    }
}
