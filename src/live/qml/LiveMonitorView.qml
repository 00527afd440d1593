pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui
import Quillora.Live

// The live monitor page: the header with the coverage controls, the counter and the
// page's sheets, then the streams: an invitation while there are none, a grid of
// tiles, or one stream in focus over a strip of the others. Every press goes to the
// page model; the page's sheets are windows over the window that holds it.
Rectangle {
    id: root

    required property LiveMonitorService monitor
    readonly property LivePageModel page: pageModel
    // "Generate Brief" and what it opens; the page's own unless one is given.
    property CoverageBriefPresenter briefPresenter: CoverageBriefPresenter {
        monitor: root.monitor
    }

    // The close button; the window that holds the page closes it.
    signal closeRequested

    color: ThemeManager.backgroundColor

    LivePageModel {
        id: pageModel
        objectName: "livePageModel"
        monitor: root.monitor
    }

    // Never seen: they answer their keys while the page's window is active.
    Shortcut {
        objectName: "captureQuoteShortcut"
        sequence: "Ctrl+Shift+Q"
        context: Qt.WindowShortcut
        onActivated: pageModel.captureQuoteOfTarget()
    }
    Shortcut {
        objectName: "captureFrameShortcut"
        sequence: "Ctrl+Shift+F"
        context: Qt.WindowShortcut
        onActivated: pageModel.captureFrameOfTarget()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        LiveMonitorHeader {
            Layout.fillWidth: true
            page: pageModel
            briefPresenter: root.briefPresenter
            onCloseRequested: root.closeRequested()
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: SystemColors.separator
        }

        Item {
            objectName: "streamArea"
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                objectName: "emptyState"
                anchors.centerIn: parent
                width: parent.width
                visible: pageModel.streamArea === LivePageModel.StreamArea.Empty
                spacing: 12
                Icon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "antenna.radiowaves.left.and.right"
                    size: 48
                    color: ThemeManager.secondaryTextColor
                }
                Label {
                    objectName: "emptyTitle"
                    Layout.alignment: Qt.AlignHCenter
                    text: "No active streams"
                    textFormat: Text.PlainText
                    font: Typography.title3
                    color: ThemeManager.secondaryTextColor
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Paste a YouTube Live URL or HLS stream to start monitoring"
                    textFormat: Text.PlainText
                    font: Typography.caption
                    color: SystemColors.tertiaryLabel
                }
            }

            LiveStreamGrid {
                objectName: "streamGrid"
                anchors.fill: parent
                visible: pageModel.streamArea === LivePageModel.StreamArea.Grid
                monitor: root.monitor
                page: pageModel
            }

            LiveFocusMode {
                objectName: "focusMode"
                anchors.fill: parent
                visible: pageModel.streamArea === LivePageModel.StreamArea.Focus
                monitor: root.monitor
                page: pageModel
            }
        }
    }

    AddStreamSheet {
        transientParent: root.Window.window
        page: pageModel
    }
    NewCoverageSheet {
        transientParent: root.Window.window
        page: pageModel
    }
    QuotesView {
        transientParent: root.Window.window
        monitor: root.monitor
        presented: pageModel.showQuotes
        onCancel: pageModel.showQuotes = false
    }
    CapturesView {
        transientParent: root.Window.window
        monitor: root.monitor
        presented: pageModel.showCaptures
        onCancel: pageModel.showCaptures = false
    }
    CoverageBriefSheets {
        anchors.fill: parent
        presenter: root.briefPresenter
        pageWindow: root.Window.window
    }
    CoverageHistorySheet {
        monitor: root.monitor
        owner: root.Window.window
        presented: pageModel.showHistory
        onDismissed: pageModel.showHistory = false
    }
}
