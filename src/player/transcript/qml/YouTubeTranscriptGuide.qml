pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// The copy guide, always dark: how to copy a transcript out of the video site's own
// transcript panel and paste it into the paste sheet, then a few tips. Static; its
// only control closes it.
Rectangle {
    id: root

    signal dismissed()

    readonly property color secondaryText: Qt.rgba(1, 1, 1, 0.6)
    readonly property var steps: [
        { symbol: "safari", title: "Open the video on YouTube",
          description: "Go to youtube.com in your browser and open the video you want to transcribe." },
        { symbol: "ellipsis", title: "Click the \u22ef button",
          description: "Below the video player, click the three-dot menu button (\u22ef) next to the Share and Download buttons." },
        { symbol: "text.alignleft", title: "Click \"Show transcript\"",
          description: "In the dropdown menu, select \"Show transcript\". A transcript panel will open on the right side of the video." },
        { symbol: "selection.pin.in.out", title: "Select all transcript text",
          description: "Click inside the transcript panel, then press " + KeyText.of("\u2318A") + " to select all the text." },
        { symbol: "doc.on.doc", title: "Copy the transcript",
          description: "Press " + KeyText.of("\u2318C") + " to copy all the selected text to your clipboard." },
        { symbol: "doc.on.clipboard", title: "Paste into Quillora",
          description: "Back in Quillora, click \"Paste Transcript\", then press " + KeyText.of("\u2318V") + " to paste. Click Import to finish." }
    ]
    readonly property var tips: [
        { symbol: "clock", text: "YouTube timestamps (like 0:42) are automatically parsed" },
        { symbol: "switch.2", text: "Toggle timestamps on/off in YouTube's transcript panel for different formats" },
        { symbol: "checkmark.circle", text: "For best results, keep timestamps ON \u2014 Quillora will link each line to the right moment" },
        { symbol: "terminal", text: "Alternatively, install yt-dlp for automatic captions with one click" }
    ]

    implicitWidth: 480
    implicitHeight: 550
    color: "#1e1e1e"
    palette.window: "#1e1e1e"
    palette.windowText: "white"
    palette.button: "#3a3a3a"
    palette.buttonText: "white"

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: "How to Copy a YouTube Transcript"
                textFormat: Text.PlainText
                font.pixelSize: Typography.title3.pixelSize
                font.bold: true
                color: "white"
            }
            Item { Layout.fillWidth: true }
            ToolButton {
                objectName: "closeButton"
                flat: true
                contentItem: Icon {
                    name: "xmark.circle.fill"
                    size: Typography.title3.pixelSize
                    color: root.secondaryText
                }
                onClicked: root.dismissed()
            }
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Qt.rgba(1, 1, 1, 0.1) }

        ScrollView {
            id: scroller
            objectName: "guideScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn

            ColumnLayout {
                x: 16
                width: scroller.availableWidth - 32
                spacing: 20

                Item { implicitHeight: 0 }
                Repeater {
                    model: root.steps
                    GuideStepRow {
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        number: index + 1
                        symbol: modelData.symbol
                        title: modelData.title
                        description: modelData.description
                        secondaryText: root.secondaryText
                    }
                }

                Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Qt.rgba(1, 1, 1, 0.1) }

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.bottomMargin: 16
                    spacing: 8
                    Text {
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        text: "Tips"
                        textFormat: Text.PlainText
                        font: Typography.headline
                        color: "white"
                    }
                    Repeater {
                        model: root.tips
                        RowLayout {
                            id: tip
                            required property var modelData
                            Layout.fillWidth: true
                            spacing: 6
                            Icon {
                                Layout.alignment: Qt.AlignTop
                                name: tip.modelData.symbol
                                size: Typography.caption.pixelSize
                                color: root.secondaryText
                            }
                            Text {
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                                Layout.fillWidth: true
                                text: tip.modelData.text
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font: Typography.caption
                                color: root.secondaryText
                            }
                        }
                    }
                }
            }
        }
    }
}
