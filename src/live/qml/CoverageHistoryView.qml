pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Live
import Quillora.Ui

// "Coverage History": past and running coverages on the left, the selected one on
// the right, with its brief sheet, the export alert and the delete confirmation. A
// modal dialog window over the live page; "Done", Return and the window manager's
// close all close it, and closing reports `dismissed`.
Window {
    id: root

    required property CoverageHistoryModel model
    signal dismissed

    objectName: "coverageHistoryView"
    title: "Coverage History"
    width: 1100
    height: 720
    minimumWidth: 880
    minimumHeight: 560
    flags: Qt.Dialog
    modality: Qt.WindowModal
    color: ThemeManager.backgroundColor

    onVisibleChanged: if (!root.visible) root.dismissed()

    // Return belongs to an open alert's own button.
    Shortcut {
        sequences: ["Return", "Enter", StandardKey.Cancel]
        context: Qt.WindowShortcut
        enabled: !exportAlert.visible && !deleteConfirmation.visible
        onActivated: root.close()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        enabled: !root.model.isExporting

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            Label {
                text: "Coverage History"
                textFormat: Text.PlainText
                font.family: Typography.title3.family
                font.pixelSize: Typography.title3.pixelSize
                font.bold: true
                color: ThemeManager.primaryTextColor
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                objectName: "doneButton"
                text: "Done"
                highlighted: true
                onClicked: root.close()
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: SystemColors.separator
        }
        SplitView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            orientation: Qt.Horizontal

            ListView {
                objectName: "coverageList"
                SplitView.minimumWidth: 260
                SplitView.preferredWidth: 300
                clip: true
                model: root.model.coverages
                ScrollBar.vertical: ScrollBar {}
                delegate: CoverageListRow {
                    selected: coverageId === root.model.selection
                    onClicked: root.model.selection = coverageId
                }
            }
            Item {
                SplitView.minimumWidth: 480
                SplitView.fillWidth: true

                CoverageDetail {
                    objectName: "coverageDetail"
                    anchors.fill: parent
                    visible: root.model.showsDetail
                    model: root.model
                }
                ColumnLayout {
                    objectName: "placeholder"
                    anchors.centerIn: parent
                    visible: !root.model.showsDetail
                    spacing: 8
                    Icon {
                        Layout.alignment: Qt.AlignHCenter
                        name: "folder"
                        size: 40
                        color: SystemColors.tertiaryLabel
                    }
                    Label {
                        text: root.model.placeholderText
                        textFormat: Text.PlainText
                        font: Typography.body
                        color: SystemColors.tertiaryLabel
                    }
                }
            }
        }
    }

    CoverageBriefSheet {
        panel: root.model.briefPanel
        owner: root
        onDismissed: root.model.closeBrief()
    }

    SheetAlert {
        id: exportAlert
        objectName: "exportAlert"
        heading: "Export failed"
        message: root.model.exportError
        onDismissed: root.model.clearExportError()
    }
    SheetAlert {
        id: deleteConfirmation
        objectName: "deleteConfirmation"
        heading: "Delete this coverage and all its sessions, quotes, captures, and briefs?"
        acceptText: "Delete"
        rejectText: "Cancel"
        destructive: true
        onAcceptChosen: root.model.confirmDelete()
        onDismissed: root.model.cancelDelete()
    }
    Connections {
        target: root.model
        function onExportErrorChanged() {
            if (root.model.hasExportError)
                exportAlert.open()
            else
                exportAlert.close()
        }
        function onConfirmDeleteChanged() {
            if (root.model.confirmingDelete)
                deleteConfirmation.open()
            else
                deleteConfirmation.close()
        }
    }
}
