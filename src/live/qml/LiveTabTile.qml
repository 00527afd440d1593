pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui
import Quillora.Live

// One stream as the live monitor's grid or focus mode shows it: the picture with its
// load state, the title and controls, the keywords, the latest alert and line, and
// the recent transcript on request. It calls nothing itself: each control raises the
// signal the page handles.
Rectangle {
    id: root

    required property LiveTab tab
    // Empty once the stream has gone; the view may outlive it by a moment.
    readonly property string sessionId: root.tab ? root.tab.sessionId : ""
    property bool isPinned: false
    property bool isFocused: false

    signal stop
    signal pinAudio
    signal captureQuote
    signal captureFrame
    signal toggleFocus

    function tintColor(tint) {
        switch (tint) {
        case LiveTabPresenter.Tint.Accent:
            return ThemeManager.accentColor
        case LiveTabPresenter.Tint.Green:
            return SystemColors.green
        default:
            return ThemeManager.secondaryTextColor
        }
    }

    Accessible.role: Accessible.Grouping
    Accessible.name: shown.title
    implicitWidth: 420
    implicitHeight: column.implicitHeight + 20
    radius: 8
    color: Qt.alpha(ThemeManager.secondaryTextColor, 0.08)

    LiveTabPresenter {
        id: shown
        objectName: "tilePresenter"
        tab: root.tab
        isPinned: root.isPinned
        isFocused: root.isFocused
        onCaptureQuoteRequested: root.captureQuote()
        onCaptureFrameRequested: root.captureFrame()
    }

    LiveTranscriptLag {
        id: lag
        tab: root.tab
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 10
        spacing: 6

        Rectangle {
            objectName: "videoArea"
            Layout.fillWidth: true
            Layout.preferredHeight: root.isFocused ? 520 : 220
            radius: 6
            color: "black"

            LiveVideoSurface {
                anchors.fill: parent
                anchors.margins: 1
                player: root.tab ? root.tab.player : null
            }

            Rectangle {
                objectName: "resolvingOverlay"
                anchors.fill: parent
                radius: 6
                visible: shown.overlay === LiveTabPresenter.Overlay.Resolving
                color: Qt.rgba(0, 0, 0, 0.7)
                Column {
                    anchors.centerIn: parent
                    spacing: 8
                    BusyIndicator {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 32
                        height: 32
                        running: parent.visible
                        palette.text: "white"
                    }
                    Label {
                        text: shown.overlayMessage
                        textFormat: Text.PlainText
                        font: Typography.caption
                        color: Qt.rgba(1, 1, 1, 0.8)
                    }
                }
            }

            Rectangle {
                objectName: "lostOverlay"
                anchors.fill: parent
                radius: 6
                visible: shown.overlay === LiveTabPresenter.Overlay.Lost
                // The last picture stays visible under it.
                color: Qt.rgba(0, 0, 0, 0.6)
                Column {
                    anchors.centerIn: parent
                    width: parent.width - 24
                    spacing: 8
                    BusyIndicator {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 28
                        height: 28
                        visible: shown.isReconnecting
                        running: visible
                        palette.text: "white"
                    }
                    Icon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: !shown.isReconnecting
                        name: "antenna.radiowaves.left.and.right"
                        size: 22
                        color: SystemColors.orange
                    }
                    Label {
                        objectName: "lostMessage"
                        width: parent.width
                        text: shown.overlayMessage
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        font: Typography.caption
                        color: Qt.rgba(1, 1, 1, 0.9)
                    }
                }
            }

            Rectangle {
                objectName: "failedOverlay"
                anchors.fill: parent
                radius: 6
                visible: shown.overlay === LiveTabPresenter.Overlay.Failed
                color: Qt.rgba(0, 0, 0, 0.85)
                Column {
                    anchors.centerIn: parent
                    width: parent.width - 24
                    spacing: 6
                    Icon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: "exclamationmark.triangle.fill"
                        size: 22
                        color: SystemColors.orange
                    }
                    Label {
                        objectName: "failureMessage"
                        width: parent.width
                        text: shown.overlayMessage
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        font: Typography.caption
                        color: Qt.rgba(1, 1, 1, 0.9)
                    }
                }
            }
        }

        RowLayout {
            objectName: "headerRow"
            Layout.fillWidth: true
            spacing: 6

            LiveStatusDot {
                objectName: "statusDot"
                diameter: 8
                presenter: shown
            }
            Label {
                objectName: "tileTitle"
                Layout.fillWidth: true
                text: shown.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Typography.subheadline.family
                font.pixelSize: Typography.subheadline.pixelSize
                font.bold: true
                color: ThemeManager.primaryTextColor
            }
            // Between the title and the buttons, so an alert never moves a button.
            Row {
                objectName: "alertBadge"
                visible: shown.alertBadgeShown
                spacing: 3
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "exclamationmark.triangle.fill"
                    size: Typography.caption.pixelSize
                    color: SystemColors.orange
                }
                Label {
                    objectName: "alertCount"
                    anchors.verticalCenter: parent.verticalCenter
                    text: shown.alertCount
                    textFormat: Text.PlainText
                    font.family: Typography.caption.family
                    font.pixelSize: Typography.caption.pixelSize
                    font.bold: true
                    color: SystemColors.orange
                }
            }
            LiveIconButton {
                objectName: "pinButton"
                symbol: shown.pinSymbol
                symbolColor: root.tintColor(shown.pinTint)
                tooltip: shown.pinTooltip
                onClicked: root.pinAudio()
            }
            LiveIconButton {
                objectName: "focusButton"
                symbol: shown.focusSymbol
                symbolColor: root.tintColor(shown.focusTint)
                tooltip: shown.focusTooltip
                onClicked: root.toggleFocus()
            }
            LiveIconButton {
                objectName: "quoteButton"
                symbol: shown.quoteSymbol
                symbolColor: root.tintColor(shown.quoteTint)
                tooltip: "Capture quote — centers on the latest keyword alert if one fired recently, else grabs the last 30s"
                enabled: shown.quoteEnabled
                onClicked: shown.pressQuote()
            }
            LiveIconButton {
                objectName: "frameButton"
                symbol: shown.frameSymbol
                symbolColor: root.tintColor(shown.frameTint)
                tooltip: "Capture current frame"
                enabled: shown.frameEnabled
                onClicked: shown.pressFrame()
            }
            LiveIconButton {
                objectName: "transcriptButton"
                symbol: shown.transcriptSymbol
                tooltip: shown.transcriptTooltip
                enabled: shown.transcriptEnabled
                onClicked: shown.toggleTranscript()
            }
            LiveIconButton {
                objectName: "stopButton"
                symbol: "stop.circle.fill"
                symbolColor: SystemColors.red
                tooltip: "Stop stream"
                onClicked: root.stop()
            }
        }

        RowLayout {
            objectName: "keywordsRow"
            Layout.fillWidth: true
            visible: shown.keywordsShown
            spacing: 4
            Icon {
                name: "bell"
                size: Typography.caption2.pixelSize
                color: ThemeManager.secondaryTextColor
            }
            Label {
                objectName: "keywordsText"
                Layout.fillWidth: true
                text: shown.keywordsText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Typography.caption
                color: ThemeManager.secondaryTextColor
            }
        }

        RowLayout {
            objectName: "latestAlertRow"
            Layout.fillWidth: true
            visible: shown.latestAlertShown
            spacing: 4
            Icon {
                name: "exclamationmark.circle.fill"
                size: Typography.caption2.pixelSize
                color: SystemColors.orange
            }
            Label {
                objectName: "latestAlertText"
                Layout.fillWidth: true
                text: shown.latestAlertText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Typography.caption2
                color: ThemeManager.secondaryTextColor
            }
        }

        RowLayout {
            objectName: "latestLineRow"
            Layout.fillWidth: true
            visible: shown.latestLine !== LiveTabPresenter.LatestLine.None
            spacing: 4
            readonly property color lineColor: shown.latestLine === LiveTabPresenter.LatestLine.Segment
                                               ? ThemeManager.secondaryTextColor : SystemColors.tertiaryLabel
            Icon {
                Layout.alignment: Qt.AlignTop
                name: "waveform"
                size: Typography.caption2.pixelSize
                color: parent.lineColor
            }
            Label {
                objectName: "latestLineText"
                Layout.fillWidth: true
                text: shown.latestLineText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                maximumLineCount: 2
                font: Typography.caption2
                color: parent.lineColor
            }
        }

        RowLayout {
            objectName: "transcriptLagRow"
            Layout.fillWidth: true
            visible: lag.shown
            spacing: 4
            Icon {
                Layout.alignment: Qt.AlignTop
                name: "clock"
                size: Typography.caption2.pixelSize
                color: SystemColors.orange
            }
            Label {
                objectName: "transcriptLagText"
                Layout.fillWidth: true
                text: lag.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                font: Typography.caption2
                color: ThemeManager.secondaryTextColor
            }
        }

        LiveTranscriptPanel {
            objectName: "transcriptPanel"
            Layout.fillWidth: true
            Layout.preferredHeight: 140
            visible: shown.transcriptPanelShown
            presenter: shown
        }
    }
}
