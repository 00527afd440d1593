pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.GraphPages
import Quillora.Player
import Quillora.Ui

// The selected entity: its type, names and video count with its actions, the
// enrichment text, the timeline of its mentions by video, the entities it shares a
// video with, the claims that name it, and the two copies.
Item {
    id: root

    required property GraphPageModel model
    readonly property EntitySelection selection: root.model.selection

    objectName: "entityDetailPanel"
    implicitHeight: column.implicitHeight + 32

    component Divider: Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        color: SystemColors.separator
    }
    component Heading: Label {
        textFormat: Text.PlainText
        font: Typography.headline
        color: ThemeManager.primaryTextColor
    }

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: root.width - 32
        spacing: 16

        EntityHeader {
            Layout.fillWidth: true
            model: root.model
        }

        Label {
            objectName: "entityEnrichment"
            Layout.fillWidth: true
            visible: root.selection.enrichment !== ""
            text: root.selection.enrichment
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            padding: 8
            font: Typography.callout
            color: ThemeManager.primaryTextColor
            background: Rectangle { radius: 6; color: SystemColors.quaternaryFill }
        }

        Divider {}
        Heading { text: "Timeline" }
        Repeater {
            model: root.selection.timeline
            TimelineCard {
                Layout.fillWidth: true
                onOpenRequested: root.model.openVideoOfGroup(index)
                onJumpRequested: mention => root.model.jumpToMoment(index, mention)
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: root.selection.connectedCount > 0
            spacing: 16
            Divider {}
            Heading { text: "Connected To" }
            FlowLayout {
                objectName: "connectedChips"
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: root.selection.connected
                    EntityChip {
                        onClicked: root.model.nodeClicked(entityId)
                    }
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: root.selection.claimCount > 0
            spacing: 16
            Divider {}
            Heading { text: "Related Claims" }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: root.selection.claims
                    RelatedClaimRow { Layout.fillWidth: true }
                }
            }
        }

        Divider {}
        RowLayout {
            spacing: 8
            Button {
                objectName: "copyMarkdownButton"
                text: "Copy as Markdown"
                font: Typography.caption
                onClicked: root.model.copyMarkdown()
            }
            Button {
                objectName: "copyObsidianButton"
                text: "Copy as Obsidian"
                font: Typography.caption
                onClicked: root.model.copyObsidianNote()
            }
        }
    }
}
