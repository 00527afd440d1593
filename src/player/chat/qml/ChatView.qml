import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Player
import Quillora.Ui

// The Chat tab: the open video's conversation, or an invitation with suggested
// questions while it has none, above the input bar. The window's ChatController
// holds the input, the pending answer and the asking; this view only shows them.
// Not a bound document: Qt 6.4's ListView cannot build a bound footer component.
Item {
    id: root

    required property ChatController controller
    required property bool hasAnyProvider

    readonly property PlayerViewModel viewModel: root.controller.viewModel

    // The tab opens with an empty input and at the top of the conversation.
    onVisibleChanged: {
        if (!visible)
            return
        root.controller.inputText = ""
        messages.positionViewAtBeginning()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                objectName: "chatEmptyFace"
                anchors.fill: parent
                anchors.margins: 16
                visible: messages.count === 0
                spacing: 12

                Item { Layout.fillHeight: true }
                Icon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "bubble.left.and.bubble.right"
                    size: 36
                    color: SystemColors.secondaryLabel
                }
                Text {
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    Layout.alignment: Qt.AlignHCenter
                    text: qsTr("Chat with AI about this video")
                    textFormat: Text.PlainText
                    font: Typography.headline
                    color: SystemColors.secondaryLabel
                }
                ColumnLayout {
                    objectName: "chatSuggestions"
                    Layout.alignment: Qt.AlignHCenter
                    visible: root.hasAnyProvider
                    spacing: 6

                    Repeater {
                        model: root.controller.suggestions
                        delegate: AbstractButton {
                            id: suggestion
                            required property string modelData
                            objectName: "suggestion"
                            Layout.alignment: Qt.AlignLeft
                            enabled: !root.controller.isThinking
                            leftPadding: 12
                            rightPadding: 12
                            topPadding: 6
                            bottomPadding: 6
                            contentItem: Text {
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                                text: suggestion.modelData
                                textFormat: Text.PlainText
                                font: Typography.callout
                                color: SystemColors.label
                            }
                            background: Rectangle {
                                radius: 16
                                color: suggestion.hovered ? SystemColors.tertiaryFill : SystemColors.quaternaryFill
                            }
                            onClicked: root.controller.sendMessage(suggestion.modelData)
                        }
                    }
                }
                Text {
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    objectName: "chatNoProvider"
                    Layout.fillWidth: true
                    visible: !root.hasAnyProvider
                    text: qsTr("Download the Local AI model in Settings, or add an API key")
                    textFormat: Text.PlainText
                    font: Typography.caption
                    color: SystemColors.tertiaryLabel
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }
                Item { Layout.fillHeight: true }
            }

            ListView {
                id: messages
                objectName: "chatMessages"
                anchors.fill: parent
                visible: count > 0
                clip: true
                spacing: 12
                topMargin: 16
                bottomMargin: 16
                leftMargin: 16
                rightMargin: 16
                model: root.viewModel ? root.viewModel.chatMessages : null
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

                delegate: MessageBubble {
                    required property var model
                    width: ListView.view.width - ListView.view.leftMargin - ListView.view.rightMargin
                    message: model
                    onLinkActivated: link => root.controller.openLink(link)
                }

                footer: thinkingFooter

                // Follows the conversation while the tab shows, to a new message or
                // to the thinking row. A chat that loads (the tab built, a video
                // opened) opens at its top: the model resets then instead of growing.
                function scrollToEnd() {
                    if (root.visible && count > 0)
                        Qt.callLater(() => {
                            forceLayout()
                            scrollAnimation.to = Math.max(originY - topMargin,
                                                          originY + contentHeight + bottomMargin - height)
                            scrollAnimation.restart()
                        })
                }
                Connections {
                    target: messages.model
                    function onRowsInserted() {
                        messages.scrollToEnd()
                    }
                }
                Connections {
                    target: root.controller
                    function onIsThinkingChanged() {
                        if (root.controller.isThinking)
                            messages.scrollToEnd()
                    }
                }
                NumberAnimation {
                    id: scrollAnimation
                    target: messages
                    property: "contentY"
                    duration: 250
                    easing.type: Easing.InOutQuad
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: SystemColors.separator
        }

        RowLayout {
            objectName: "chatInputBar"
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 8

            TextField {
                id: input
                objectName: "chatInput"
                Layout.fillWidth: true
                placeholderText: qsTr("Ask about the video...")
                text: root.controller.inputText
                font: Typography.body
                background: null
                onTextEdited: root.controller.inputText = text
                onAccepted: root.controller.sendMessage(root.controller.inputText)
            }
            AbstractButton {
                id: send
                objectName: "chatSendButton"
                enabled: root.controller.canSend
                contentItem: Icon {
                    name: "arrow.up.circle.fill"
                    size: Typography.title2.pixelSize + 6
                    color: root.controller.hasInput ? SystemColors.accent : SystemColors.secondaryLabel
                }
                onClicked: root.controller.sendMessage(root.controller.inputText)
            }
        }
    }

    // The thinking row, at the end of the conversation while an answer is pending.
    Component {
        id: thinkingFooter
        Item {
            width: ListView.view.width - ListView.view.leftMargin - ListView.view.rightMargin
            height: root.controller.isThinking ? thinking.implicitHeight + 12 : 0
            visible: root.controller.isThinking

            RowLayout {
                id: thinking
                objectName: "thinkingRow"
                anchors.bottom: parent.bottom
                x: 4
                spacing: 8
                BusyIndicator {
                    running: root.controller.isThinking
                    Layout.preferredWidth: 22
                    Layout.preferredHeight: 22
                }
                Text {
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    text: qsTr("Thinking...")
                    textFormat: Text.PlainText
                    font: Typography.caption
                    color: SystemColors.secondaryLabel
                }
            }
        }
    }
}
