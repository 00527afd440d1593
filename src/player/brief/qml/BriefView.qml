// NOTE: not "ComponentBehavior: Bound": each section's Loader, inside a Repeater's
// delegate, builds a body component of this file, which a bound component refuses.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Player
import Quillora.Ui

// One video's brief as a scrolling column of collapsible sections and a footer
// naming the provider and the time it was made. It only reads the brief; a click on
// a time link asks the host to seek there.
ScrollView {
    id: root

    // The brief as a record map.
    required property var brief

    signal seekRequested(real seconds)

    contentWidth: availableWidth
    contentHeight: column.implicitHeight + 2 * column.margin
    ScrollBar.vertical.policy: ScrollBar.AlwaysOn

    BriefPresenter {
        id: presenter
        objectName: "briefPresenter"
        brief: root.brief
    }

    function bodyFor(sectionId: string): Component {
        switch (sectionId) {
        case "overview": return overviewBody
        case "claims": return claimsBody
        case "quotes": return quotesBody
        case "entities": return entitiesBody
        case "reading": return readingBody
        case "questions": return questionsBody
        case "flashcards": return flashcardsBody
        case "followup": return followUpBody
        case "draft": return draftBody
        }
        return null
    }

    ColumnLayout {
        id: column

        readonly property real margin: 16

        x: margin
        y: margin
        width: root.availableWidth - 2 * margin
        spacing: 16

        Repeater {
            model: presenter.sections
            delegate: BriefSectionView {
                id: section
                Layout.fillWidth: true
                onToggleRequested: sectionId => presenter.toggleSection(sectionId)

                // The bodies are components of this file, so they are loaded here.
                Loader {
                    objectName: "body-" + section.sectionId
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    active: section.expanded
                    visible: active
                    sourceComponent: root.bodyFor(section.sectionId)
                }
            }
        }

        RowLayout {
            objectName: "footer"
            Layout.fillWidth: true
            Layout.topMargin: 8
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                objectName: "footerProvider"
                text: presenter.footerProvider
                textFormat: Text.PlainText
                font: Typography.caption
                color: SystemColors.tertiaryLabel
            }
            Item { Layout.fillWidth: true }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                objectName: "footerTime"
                text: presenter.footerTime
                textFormat: Text.PlainText
                font: Typography.caption
                color: SystemColors.tertiaryLabel
            }
        }
    }

    Component {
        id: overviewBody
        ColumnLayout {
            spacing: 8
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Layout.fillWidth: true
                text: presenter.overview
                textFormat: Text.PlainText
                font: Typography.body
                color: SystemColors.label
                wrapMode: Text.Wrap
            }
            FlowLayout {
                objectName: "topics"
                Layout.fillWidth: true
                visible: presenter.topics.length > 0
                spacing: 6
                Repeater {
                    model: presenter.topics
                    delegate: BriefTopicChip {
                        required property string modelData
                        topic: modelData
                    }
                }
            }
        }
    }

    Component {
        id: claimsBody
        ColumnLayout {
            spacing: 8
            Repeater {
                model: presenter.claims
                delegate: BriefClaimRow {
                    required property var modelData
                    Layout.fillWidth: true
                    text: modelData.text
                    type: modelData.type
                    badgeColor: modelData.badgeColor
                    linkText: modelData.linkText
                    seconds: modelData.seconds
                    onSeekRequested: seconds => root.seekRequested(seconds)
                }
            }
        }
    }

    Component {
        id: quotesBody
        ColumnLayout {
            spacing: 8
            Repeater {
                model: presenter.quotes
                delegate: BriefQuoteRow {
                    required property var modelData
                    Layout.fillWidth: true
                    text: modelData.text
                    attribution: modelData.attribution
                    linkText: modelData.linkText
                    seconds: modelData.seconds
                    onSeekRequested: seconds => root.seekRequested(seconds)
                }
            }
        }
    }

    Component {
        id: entitiesBody
        ColumnLayout {
            spacing: 8
            Repeater {
                model: presenter.entities
                delegate: BriefEntityRow {
                    required property var modelData
                    Layout.fillWidth: true
                    type: modelData.type
                    name: modelData.name
                    context: modelData.context
                }
            }
        }
    }

    Component {
        id: readingBody
        BriefStringList {
            entries: presenter.readingList
            symbol: "book"
        }
    }

    Component {
        id: questionsBody
        BriefStringList {
            entries: presenter.openQuestions
            symbol: "questionmark.circle"
        }
    }

    Component {
        id: followUpBody
        BriefStringList {
            entries: presenter.followUpQuestions
            symbol: "arrow.right.circle"
        }
    }

    Component {
        id: flashcardsBody
        ColumnLayout {
            spacing: 8
            Repeater {
                model: presenter.flashcards
                delegate: BriefFlashcard {
                    required property var modelData
                    Layout.fillWidth: true
                    question: modelData.question
                    answer: modelData.answer
                }
            }
        }
    }

    Component {
        id: draftBody
        Control {
            padding: 8
            background: Rectangle {
                radius: 6
                color: SystemColors.quaternaryFill
            }
            // Selectable for copying, and never rendered: the note is Markdown source.
            contentItem: TextEdit {
                objectName: "draftNote"
                text: presenter.draftNote
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font: Typography.callout
                color: SystemColors.label
                selectionColor: SystemColors.accent
            }
        }
    }
}
