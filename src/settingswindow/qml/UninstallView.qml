pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.SettingsWindow
import Quillora.Ui

// The uninstall-script sheet over the settings window: what a clean-up removes, and
// saving the script that does it, with the command that runs it. The close button,
// "Cancel", Escape and the window manager's close all dismiss it.
Window {
    id: root

    property UninstallModel model: UninstallModel {}

    signal dismissed

    objectName: "uninstallSheet"
    title: "Uninstall Quillora"
    flags: Qt.Dialog
    modality: Qt.WindowModal
    width: 450
    height: 420
    minimumWidth: 450
    maximumWidth: 450
    minimumHeight: 420
    maximumHeight: 420
    color: ThemeManager.elevatedSurfaceColor

    onClosing: root.dismissed()

    Shortcut {
        sequences: [StandardKey.Cancel]
        onActivated: root.close()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        RowLayout {
            Layout.fillWidth: true

            SectionTitle {
                text: "Uninstall Quillora"
            }
            Item {
                Layout.fillWidth: true
            }
            ToolButton {
                objectName: "uninstallCloseButton"
                flat: true
                contentItem: Icon {
                    name: "xmark.circle.fill"
                    size: Typography.title3.pixelSize
                    color: ThemeManager.secondaryTextColor
                }
                onClicked: root.close()
            }
        }
        Label {
            Layout.fillWidth: true
            text: "This will generate a cleanup script. Running it will remove Quillora data from your computer."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Typography.callout
            color: ThemeManager.secondaryTextColor
        }
        SettingsDivider {
            padding: 0
        }
        Label {
            text: "What will be removed:"
            textFormat: Text.PlainText
            font: Typography.headline
            color: ThemeManager.primaryTextColor
        }
        ColumnLayout {
            spacing: 8

            Repeater {
                model: ["Quillora database and captured frames", "App preferences",
                    "Downloaded AI model weights (if present)"]

                StatusLine {
                    required property string modelData

                    symbol: "checkmark.circle.fill"
                    text: modelData
                    color: SystemColors.red
                    textFont: Typography.callout
                }
            }
        }
        SettingsDivider {
            padding: 0
        }
        StatusLine {
            symbol: "info.circle"
            text: "If you installed Ollama or other tools separately, remove those via their own uninstallers."
            color: ThemeManager.secondaryTextColor
            maximumLineCount: 2
        }
        ColumnLayout {
            objectName: "scriptSavedBox"
            Layout.fillWidth: true
            visible: root.model.scriptGenerated
            spacing: 8

            StatusLine {
                objectName: "scriptSavedLine"
                symbol: "checkmark.circle.fill"
                text: root.model.savedLine
                color: SystemColors.green
                maximumLineCount: 3
            }
            TextEdit {
                id: runCommand
                objectName: "runCommand"
                Layout.fillWidth: true
                text: root.model.runCommand
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                font: Typography.monospaced(Typography.caption)
                color: ThemeManager.secondaryTextColor
                selectionColor: root.palette.highlight
                selectedTextColor: root.palette.highlightedText

                // Wrapping anywhere can leave the closing quote alone on the last
                // line; the lines are then made a character shorter until it keeps
                // the end of its path. The text itself stays one line, to copy.
                function keepClosingQuoteWithPath() {
                    rightPadding = 0
                    for (let shorter = 1; shorter <= 3 && length > 1
                         && positionToRectangle(length - 1).y > positionToRectangle(length - 2).y; ++shorter)
                        rightPadding = shorter * commandMetrics.averageCharacterWidth
                }
                onWidthChanged: keepClosingQuoteWithPath()
                onTextChanged: keepClosingQuoteWithPath()

                FontMetrics {
                    id: commandMetrics
                    font: runCommand.font
                }
            }
        }
        Item {
            Layout.fillHeight: true
        }
        RowLayout {
            Layout.fillWidth: true

            Button {
                objectName: "uninstallCancelButton"
                text: "Cancel"
                onClicked: root.close()
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                id: saveButton
                objectName: "saveCleanupScriptButton"
                text: "Save Cleanup Script..."
                // Filled red under white text: the style's own gradient washes the red out.
                palette.buttonText: "white"
                background: Rectangle {
                    implicitWidth: 80
                    implicitHeight: 24
                    radius: 2
                    color: saveButton.down ? Qt.darker(SystemColors.red, 1.2) : SystemColors.red
                    border.color: Qt.darker(SystemColors.red, 1.3)
                }
                onClicked: root.model.saveUninstallScript()
            }
        }
    }
}
