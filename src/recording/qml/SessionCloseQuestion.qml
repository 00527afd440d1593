pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// A closing question of the session window: its message, what follows from it and
// its buttons in order. The first is the default (Return); Escape answers the last.
Dialog {
    id: root

    required property bool shown
    required property string message
    required property string informativeText
    required property list<string> buttons

    signal answered(int button)

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(440, parent ? parent.width - 40 : 440)
    modal: true
    closePolicy: Popup.CloseOnEscape

    // Opened and closed by `shown`, never by a binding that closing would break.
    onShownChanged: root.shown ? root.open() : root.close()
    // Escape answers the last button.
    onRejected: root.answered(root.buttons.length - 1)

    contentItem: ColumnLayout {
        spacing: 8

        Label {
            objectName: "questionMessage"
            Layout.fillWidth: true
            text: root.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Typography.headline
            color: ThemeManager.primaryTextColor
        }
        Label {
            objectName: "questionInformativeText"
            Layout.fillWidth: true
            text: root.informativeText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Typography.body
            color: ThemeManager.secondaryTextColor
        }
    }

    footer: DialogButtonBox {
        Repeater {
            model: root.buttons

            Button {
                required property string modelData
                required property int index

                objectName: "questionButton" + index
                text: modelData
                highlighted: index === 0
                DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
                onClicked: {
                    root.answered(index)
                    root.close()
                }
            }
        }
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: root.visible
        onActivated: {
            root.answered(0)
            root.close()
        }
    }
}
