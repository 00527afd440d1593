pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Library
import Quillora.Ui

// The search page: one field searched on Return across notes, transcripts, live
// quotes and alerts, with the hits in four sections. A note or transcript hit
// opens its video at its time.
Pane {
    id: root

    required property SearchModel model

    // The close button, or a hit handed to the player; the sheet that holds the page closes it.
    signal dismissRequested()

    implicitWidth: 720
    implicitHeight: 520
    width: Math.max(implicitWidth, 640)
    height: Math.max(implicitHeight, 480)
    padding: 0
    background: Rectangle { color: ThemeManager.backgroundColor }

    Connections {
        target: root.model
        function onDismissRequested() { root.dismissRequested() }
    }

    component BarButton: ToolButton {
        id: barButton
        property real symbolSize: 14
        flat: true
        padding: 2
        background: null
        contentItem: Icon { name: "xmark.circle.fill"; size: barButton.symbolSize; color: ThemeManager.secondaryTextColor }
    }

    // A section of the inset list: its header, then its rows on a rounded card.
    component HitSection: ColumnLayout {
        id: section
        required property string title
        required property var hits
        required property Component row
        readonly property int count: section.hits.count
        visible: count > 0
        spacing: 6

        Label {
            objectName: "sectionHeader"
            Layout.leftMargin: 8
            text: section.title + section.count + ")"
            textFormat: Text.PlainText
            font: Typography.headline
            color: ThemeManager.secondaryTextColor
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: rows.implicitHeight
            radius: 8
            color: ThemeManager.surfaceColor
            Column {
                id: rows
                width: parent.width
                Repeater {
                    model: section.hits
                    delegate: section.row
                }
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 8
            Icon {
                name: "magnifyingglass"
                size: 16
                color: ThemeManager.secondaryTextColor
            }
            TextField {
                id: field
                objectName: "searchField"
                Layout.fillWidth: true
                placeholderText: "Search across notes, transcripts, quotes, alerts…"
                background: null
                text: root.model.query
                onTextEdited: root.model.query = text
                onAccepted: root.model.performSearch()
                Component.onCompleted: forceActiveFocus()
            }
            BarButton {
                objectName: "clearButton"
                visible: root.model.query !== ""
                onClicked: root.model.clearSearch()
            }
            BarButton {
                objectName: "closeButton"
                symbolSize: Typography.title3.pixelSize
                onClicked: root.dismissRequested()
            }
        }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: SystemColors.separator }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                objectName: "emptyState"
                anchors.centerIn: parent
                width: parent.width - 48
                visible: root.model.content !== SearchModel.Hits
                spacing: 8
                Icon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "magnifyingglass"
                    size: 36
                    color: SystemColors.tertiaryLabel
                }
                Label {
                    objectName: "emptyMessage"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: root.model.message
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: SystemColors.tertiaryLabel
                }
            }

            Flickable {
                objectName: "hitList"
                anchors.fill: parent
                visible: root.model.content === SearchModel.Hits
                clip: true
                contentHeight: sections.implicitHeight + 32
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                ColumnLayout {
                    id: sections
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 16

                    HitSection {
                        objectName: "quotesSection"
                        Layout.fillWidth: true
                        title: "Captured Quotes ("
                        hits: root.model.quotes
                        row: HitFrame {
                            id: quoteFrame
                            required property int index
                            required property string sourceTitle
                            required property string text
                            QuoteSearchRow {
                                width: parent.width
                                sourceTitle: quoteFrame.sourceTitle
                                text: quoteFrame.text
                                onCopyRequested: root.model.copyQuoteWithAttribution(quoteFrame.index)
                            }
                        }
                    }
                    HitSection {
                        objectName: "alertsSection"
                        Layout.fillWidth: true
                        title: "Alerts ("
                        hits: root.model.alerts
                        row: HitFrame {
                            id: alertFrame
                            required property string sourceTitle
                            required property string keyword
                            required property string text
                            AlertSearchRow {
                                width: parent.width
                                sourceTitle: alertFrame.sourceTitle
                                keyword: alertFrame.keyword
                                text: alertFrame.text
                            }
                        }
                    }
                    HitSection {
                        objectName: "transcriptsSection"
                        Layout.fillWidth: true
                        title: "Transcripts ("
                        hits: root.model.transcripts
                        row: HitFrame {
                            id: transcriptFrame
                            required property int index
                            required property string sourceTitle
                            required property bool isLive
                            required property string time
                            required property string text
                            objectName: "transcriptHit" + index
                            onClicked: root.model.openTranscriptHit(index)
                            TranscriptSearchRow {
                                width: parent.width
                                sourceTitle: transcriptFrame.sourceTitle
                                isLive: transcriptFrame.isLive
                                time: transcriptFrame.time
                                text: transcriptFrame.text
                            }
                        }
                    }
                    HitSection {
                        objectName: "notesSection"
                        Layout.fillWidth: true
                        title: "Notes ("
                        hits: root.model.notes
                        row: HitFrame {
                            id: noteFrame
                            required property int index
                            required property string sourceTitle
                            required property string time
                            required property string text
                            objectName: "noteHit" + index
                            onClicked: root.model.openNoteHit(index)
                            NoteSearchRow {
                                width: parent.width
                                sourceTitle: noteFrame.sourceTitle
                                time: noteFrame.time
                                text: noteFrame.text
                            }
                        }
                    }
                }
            }
        }
    }
}
