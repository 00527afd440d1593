pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Recording
import Quillora.Ui

// The window picker: other programs' windows, title over application, shown while
// the picker is. A click or Return on a row picks that window; Cancel, Escape or
// closing the window cancels.
Window {
    id: root

    required property WindowPickerModel picker

    title: root.picker.windowTitle
    width: 480
    height: 420
    minimumWidth: 360
    minimumHeight: 280
    visible: root.picker.shown
    flags: Qt.Dialog
    modality: Qt.ApplicationModal
    color: ThemeManager.elevatedSurfaceColor

    onClosing: root.picker.cancel()

    Shortcut {
        sequences: [StandardKey.Cancel]
        enabled: root.visible
        onActivated: root.picker.cancel()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12

        Label {
            objectName: "pickerHeading"
            text: root.picker.heading
            textFormat: Text.PlainText
            font.family: Typography.title3.family
            font.pixelSize: Typography.title3.pixelSize
            font.bold: true
            color: ThemeManager.primaryTextColor
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: ThemeManager.surfaceColor
            border.color: ThemeManager.borderColor
            radius: 4
            clip: true

            ListView {
                id: windows
                objectName: "windowList"
                anchors.fill: parent
                anchors.margins: 1
                model: root.picker
                focus: true
                currentIndex: 0
                boundsBehavior: Flickable.StopAtBounds
                keyNavigationEnabled: true
                ScrollBar.vertical: ScrollBar {}
                Keys.onReturnPressed: root.picker.pick(windows.currentIndex)
                Keys.onEnterPressed: root.picker.pick(windows.currentIndex)
                delegate: WindowPickerRow {
                    id: windowRow
                    current: windowRow.ListView.isCurrentItem
                    onChosen: root.picker.pick(windowRow.index)
                }
            }
            Label {
                objectName: "noWindowsNote"
                anchors.centerIn: parent
                visible: windows.count === 0
                text: root.picker.emptyNote
                textFormat: Text.PlainText
                font: Typography.callout
                color: ThemeManager.secondaryTextColor
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Item {
                Layout.fillWidth: true
            }
            Button {
                objectName: "cancelButton"
                text: "Cancel"
                onClicked: root.picker.cancel()
            }
        }
    }
}
