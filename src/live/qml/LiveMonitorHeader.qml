pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui
import Quillora.Live

// The live monitor's header, left to right: the heading and the open coverage, the
// coverage controls, the stream counter, "Auto-quote", the quotes, captures and
// history sheets, "Add Stream", and the close button.
Pane {
    id: root

    required property LivePageModel page
    required property CoverageBriefPresenter briefPresenter
    readonly property LiveMonitorService monitor: root.page.monitor

    signal closeRequested

    padding: 12
    background: null

    component HeaderButton: Button {
        id: button
        required property string symbol
        property string tooltip: ""
        flat: true
        icon.width: 0
        contentItem: RowLayout {
            spacing: 5
            opacity: button.enabled ? 1.0 : 0.4
            Icon {
                name: button.symbol
                size: 14
                color: button.checked ? ThemeManager.accentColor : ThemeManager.primaryTextColor
            }
            Label {
                text: button.text
                textFormat: Text.PlainText
                font: Typography.callout
                color: button.checked ? ThemeManager.accentColor : ThemeManager.primaryTextColor
            }
        }
        ToolTip.visible: button.tooltip !== "" && button.hovered
        ToolTip.delay: 600
        ToolTip.text: button.tooltip
    }

    contentItem: RowLayout {
        spacing: 8

        ColumnLayout {
            spacing: 2
            Label {
                objectName: "pageHeading"
                text: "Live Monitor"
                textFormat: Text.PlainText
                font.family: Typography.title2.family
                font.pixelSize: Typography.title2.pixelSize
                font.bold: true
                color: ThemeManager.primaryTextColor
            }
            RowLayout {
                objectName: "coveringRow"
                visible: root.page.hasCoverage
                spacing: 4
                Icon {
                    name: "folder.fill"
                    size: Typography.caption2.pixelSize
                    color: ThemeManager.secondaryTextColor
                }
                Label {
                    objectName: "coveringText"
                    text: root.page.coveringText
                    textFormat: Text.PlainText
                    font: Typography.caption
                    color: ThemeManager.secondaryTextColor
                }
            }
        }

        Item { Layout.fillWidth: true }

        HeaderButton {
            objectName: "newCoverageButton"
            visible: !root.page.hasCoverage
            text: "New Coverage"
            symbol: "folder.badge.plus"
            tooltip: "Group the running streams and those added later under a named coverage"
            onClicked: root.page.showNewCoverage = true
        }
        HeaderButton {
            objectName: "generateBriefButton"
            visible: root.page.hasCoverage
            enabled: !root.briefPresenter.isGenerating
            text: root.briefPresenter.buttonTitle
            symbol: "sparkles"
            tooltip: "Synthesize a time-ordered journalist brief across every stream in this coverage"
            onClicked: root.briefPresenter.generateBrief()
        }
        HeaderButton {
            objectName: "endCoverageButton"
            visible: root.page.hasCoverage
            text: "End Coverage"
            symbol: "stop.circle"
            tooltip: "Archive this coverage and stop all member streams"
            onClicked: root.page.endCoverage()
        }
        Label {
            objectName: "streamCounter"
            text: root.page.streamCounterText
            textFormat: Text.PlainText
            font: Typography.caption
            color: ThemeManager.secondaryTextColor
        }
        HeaderButton {
            objectName: "autoQuoteToggle"
            text: "Auto-quote"
            symbol: "bolt.fill"
            tooltip: "When a keyword alert fires, auto-capture a quote centered on that moment (~30s of context)"
            checkable: true
            checked: root.monitor ? root.monitor.autoCaptureOnAlert : false
            onToggled: root.monitor.autoCaptureOnAlert = checked
        }
        HeaderButton {
            objectName: "quotesButton"
            text: root.page.quotesButtonText
            symbol: "quote.bubble"
            enabled: root.page.quotesEnabled
            onClicked: root.page.showQuotes = true
        }
        HeaderButton {
            objectName: "capturesButton"
            text: root.page.capturesButtonText
            symbol: "camera"
            enabled: root.page.capturesEnabled
            onClicked: root.page.showCaptures = true
        }
        HeaderButton {
            objectName: "historyButton"
            text: "History"
            symbol: "clock.arrow.circlepath"
            tooltip: "Browse past coverages, open briefs, export bundles"
            onClicked: root.page.showHistory = true
        }
        HeaderButton {
            objectName: "addStreamButton"
            text: "Add Stream"
            symbol: "plus"
            enabled: root.page.canAddStream
            onClicked: root.page.showAddStream = true
        }
        ToolButton {
            objectName: "closeButton"
            flat: true
            Accessible.name: "Close Live Monitor"
            padding: 0
            background: null
            contentItem: Icon {
                name: "xmark.circle.fill"
                size: Typography.title3.pixelSize + 4
                color: ThemeManager.secondaryTextColor
            }
            onClicked: root.closeRequested()
        }
    }
}
