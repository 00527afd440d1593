pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.App
import Quillora.Player
import Quillora.Ui

// The side panel: the switcher between Notes, Transcript, Brief and Chat with the
// tab's actions below it, a divider, then the selected tab.
Rectangle {
    id: root
    objectName: "sidePanel"

    required property MainWindowController controller

    clip: true
    // Glass's surface is a faint veil of its own, so the desktop behind stays dim
    // under the panel's light texts.
    color: ThemeManager.surfaceColor

    // The window's chat: it outlives the Chat tab's view, so a pending answer does too.
    ChatController {
        id: chat
        objectName: "chatController"
        viewModel: root.controller.viewModel
        brief: root.controller.displayedBrief
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            spacing: 6

            TabBar {
                id: switcher
                objectName: "tabSwitcher"
                Layout.fillWidth: true
                currentIndex: root.controller.rightPanelTab >= 0 && root.controller.rightPanelTab <= 3
                              ? root.controller.rightPanelTab : 0
                onCurrentIndexChanged: root.controller.rightPanelTab = currentIndex

                Repeater {
                    model: ["Notes", "Transcript", "Brief", "Chat"]
                    TabButton {
                        required property string modelData
                        text: modelData
                        font: Typography.callout
                    }
                }
            }

            // The selected tab's actions.
            Item {
                objectName: "actionsRowSlot"
                Layout.fillWidth: true
                // As tall as the row that shows; no height while no row does.
                implicitHeight: {
                    let tallest = 0;
                    for (let i = 0; i < visibleChildren.length; ++i)
                        tallest = Math.max(tallest, visibleChildren[i].implicitHeight);
                    return tallest;
                }

                TranscriptActions {
                    objectName: "transcriptActionsRow"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    viewModel: root.controller.viewModel
                    visible: switcher.currentIndex === 1 && content !== TranscriptActionsPresenter.Content.Nothing
                }
                BriefActions {
                    id: briefActions
                    objectName: "briefActions"
                    anchors.right: parent.right
                    height: briefActions.visible ? briefActions.implicitHeight : 0
                    visible: switcher.currentIndex === 2 && briefActions.hasActions
                    viewModel: root.controller.viewModel
                    pipeline: root.controller.extractionPipeline
                    displayedBrief: root.controller.displayedBrief
                    hasAnyProvider: AIAvailability.hasAnyProvider
                }
                ChatActions {
                    id: chatActions
                    objectName: "chatActions"
                    anchors.right: parent.right
                    height: chatActions.visible ? chatActions.implicitHeight : 0
                    visible: switcher.currentIndex === 3 && chatActions.hasActions
                    controller: chat
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: ThemeManager.borderColor
        }

        StackLayout {
            objectName: "tabContent"
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: switcher.currentIndex

            NotesTab {
                controller: root.controller
            }
            TranscriptTab {
                objectName: "transcriptTabSlot"
                viewModel: root.controller.viewModel
            }
            BriefTab {
                objectName: "briefTabSlot"
                viewModel: root.controller.viewModel
                pipeline: root.controller.extractionPipeline
                displayedBrief: root.controller.displayedBrief
                hasAnyProvider: AIAvailability.hasAnyProvider
                onSwitchToTranscriptRequested: root.controller.rightPanelTab = 1
                onOpenSettingsRequested: root.controller.showSettings = true
            }
            ChatView {
                objectName: "chatTabSlot"
                controller: chat
                hasAnyProvider: AIAvailability.hasAnyProvider
            }
        }
    }
}
