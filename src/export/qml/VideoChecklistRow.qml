pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Export
import Quillora.Ui

// One video of a checklist: its checkbox with, when given, a symbol in an 18-wide
// frame and a detail line under the title. Rows alternate their background.
Rectangle {
    id: row

    required property VideoChecklist checklist
    required property int index
    required property string title
    required property string symbol
    required property string details
    required property bool checked

    width: ListView.view ? ListView.view.width : implicitWidth
    implicitHeight: box.implicitHeight
    color: row.index % 2 === 1 ? SystemColors.quaternaryFill : "transparent"

    // Not checkable itself: the model decides, so the box always shows its state.
    CheckBox {
        id: box
        objectName: "videoCheckBox" + row.index
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        // The text places the indicator at the leading edge; the label below draws it.
        text: row.title
        checkable: false
        checked: row.checked
        onClicked: row.checklist.setChecked(row.index, !row.checked)

        contentItem: Item {
            implicitWidth: labels.implicitWidth + box.indicator.width + box.spacing
            implicitHeight: Math.max(labels.implicitHeight, box.indicator.height) + 4

            RowLayout {
                id: labels
                anchors.fill: parent
                anchors.leftMargin: box.indicator.width + box.spacing
                spacing: 10

                // Only rows with a symbol have its frame.
                Repeater {
                    model: row.symbol !== "" ? 1 : 0
                    Item {
                        Layout.preferredWidth: 18
                        Layout.preferredHeight: 18
                        Icon {
                            anchors.centerIn: parent
                            name: row.symbol
                            size: 14
                            color: ThemeManager.secondaryTextColor
                        }
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        objectName: "rowTitle"
                        Layout.fillWidth: true
                        text: row.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: ThemeManager.primaryTextColor
                    }
                    Label {
                        objectName: "rowDetails"
                        Layout.fillWidth: true
                        visible: row.details !== ""
                        text: row.details
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: Typography.caption
                        color: ThemeManager.secondaryTextColor
                    }
                }
            }
        }
    }
}
