pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.GraphPages
import Quillora.Ui

// The sheet that picks the entity the selected one is merged into: every other entity,
// narrowed by the search text, those of the source's type first. A row asks once
// whether to merge, since a merge cannot be undone; "Merge" hands its entity's id to
// the page, which merges and closes the sheet. The close button and Escape close it
// without a choice. Made, and opened, once per presentation.
Popup {
    id: root

    // The page presenting the sheet: its selected entity is merged away; with none
    // selected the sheet has no content.
    required property GraphPageModel page
    signal selected(string id)
    signal dismissed()

    objectName: "entityMergeSheet"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 480
    height: 520
    modal: true
    // Escape is this sheet's while it shows, not the graph sheet's below it.
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 16

    background: Rectangle {
        radius: 10
        color: ThemeManager.elevatedSurfaceColor
        border.color: ThemeManager.borderColor
    }

    EntityMergeSheetModel {
        id: sheet
        page: root.page
    }

    contentItem: ColumnLayout {
        visible: sheet.hasSource
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            Label {
                objectName: "mergeTitle"
                Layout.fillWidth: true
                text: sheet.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: Typography.title3.family
                font.pixelSize: Typography.title3.pixelSize
                font.bold: true
                color: ThemeManager.primaryTextColor
            }
            ToolButton {
                objectName: "mergeCloseButton"
                flat: true
                padding: 2
                background: null
                Accessible.name: "Close"
                contentItem: Icon { name: "xmark.circle.fill"; size: 18; color: ThemeManager.secondaryTextColor }
                onClicked: root.close()
            }
        }
        Label {
            objectName: "mergeExplanation"
            Layout.fillWidth: true
            text: sheet.explanation
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Typography.caption
            color: ThemeManager.secondaryTextColor
        }
        TextField {
            id: searchField
            objectName: "mergeSearchField"
            Layout.fillWidth: true
            placeholderText: "Search entities…"
            text: sheet.query
            onTextEdited: sheet.query = text
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 320
            clip: true
            contentWidth: availableWidth

            Column {
                width: parent.width
                spacing: 2

                MergeSectionHeader {
                    visible: sheet.hasSameType
                    text: sheet.sameTypeHeader
                }
                Repeater {
                    model: sheet.sameType
                    MergeCandidateRow {
                        width: parent.width
                        onClicked: sheet.choose(entityId)
                    }
                }
                MergeSectionHeader {
                    visible: sheet.hasOtherTypes
                    text: "Other types"
                }
                Repeater {
                    model: sheet.otherTypes
                    MergeCandidateRow {
                        width: parent.width
                        onClicked: sheet.choose(entityId)
                    }
                }
                Label {
                    objectName: "mergeEmptyText"
                    width: parent.width
                    topPadding: 8
                    visible: text !== ""
                    text: sheet.emptyText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Typography.caption
                    color: ThemeManager.secondaryTextColor
                }
            }
        }
    }

    Dialog {
        id: confirmation
        objectName: "mergeConfirmation"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: 400
        modal: true
        closePolicy: Popup.CloseOnEscape
        padding: 16

        contentItem: ColumnLayout {
            spacing: 8
            Label {
                objectName: "mergeQuestion"
                Layout.fillWidth: true
                text: sheet.confirmationQuestion
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Typography.headline
                color: ThemeManager.primaryTextColor
            }
            Label {
                Layout.fillWidth: true
                text: "This can't be undone."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Typography.body
                color: ThemeManager.secondaryTextColor
            }
        }
        footer: DialogButtonBox {
            Button {
                objectName: "mergeCancelButton"
                text: "Cancel"
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "mergeConfirmButton"
                text: "Merge"
                highlighted: true
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }

        onAccepted: root.selected(sheet.pendingTargetId)
        onRejected: sheet.cancelChoice()
        Connections {
            target: sheet
            function onPendingTargetIdChanged() {
                if (sheet.pendingTargetId !== "")
                    confirmation.open();
            }
        }
    }

    onClosed: root.dismissed()
    Component.onCompleted: {
        sheet.loadEntities();
        root.open();
        searchField.forceActiveFocus();
    }
}
