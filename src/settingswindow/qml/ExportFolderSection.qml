pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.SettingsWindow
import Quillora.Ui

// Where the Markdown notes export writes, with a way to change and to open it,
// and an example of the folders it makes there.
ColumnLayout {
    id: root

    property ExportFolderModel model: ExportFolderModel {}

    Layout.fillWidth: true
    spacing: 8

    SectionTitle {
        text: "Export Folder"
    }
    SectionCaption {
        text: "Notes and captures are saved here, organized by playlist."
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: folderPath.implicitHeight + 12
            radius: 4
            color: SystemColors.quaternaryFill

            Label {
                id: folderPath
                objectName: "exportFolderPath"
                anchors.fill: parent
                anchors.margins: 6
                text: root.model.folderPath
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                maximumLineCount: 1
                verticalAlignment: Text.AlignVCenter
                font: Typography.monospaced(Typography.caption)
                color: ThemeManager.primaryTextColor
            }
        }
        Button {
            objectName: "changeExportFolderButton"
            text: "Change"
            font: Typography.callout
            onClicked: root.model.changeFolder()
        }
        Button {
            objectName: "openExportFolderButton"
            text: "Open"
            font: Typography.callout
            onClicked: root.model.openFolder()
        }
    }
    Label {
        text: "Folder structure:"
        textFormat: Text.PlainText
        font: Typography.caption
        color: ThemeManager.secondaryTextColor
    }
    Label {
        objectName: "folderStructureExample"
        text: root.model.structureExample
        textFormat: Text.PlainText
        font: Typography.monospaced(Typography.caption2)
        color: SettingsColors.tertiaryText
    }
}
