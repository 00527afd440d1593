pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// One window of the picker: its title, and its application under it. The current
// row, which Return picks, is highlighted.
ItemDelegate {
    id: row

    required property int index
    required property string title
    required property string application
    required property bool current

    signal chosen

    objectName: "windowRow" + row.index
    // Its labels are its content, not its text, so a screen reader is given them here.
    Accessible.name: row.application !== "" ? row.title + " — " + row.application : row.title
    width: ListView.view ? ListView.view.width : implicitWidth
    highlighted: row.current
    onClicked: row.chosen()

    contentItem: ColumnLayout {
        spacing: 2
        Label {
            objectName: "windowTitle"
            Layout.fillWidth: true
            text: row.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: row.highlighted ? row.palette.highlightedText : ThemeManager.primaryTextColor
        }
        Label {
            objectName: "windowApplication"
            Layout.fillWidth: true
            visible: row.application !== ""
            text: row.application
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Typography.caption
            color: row.highlighted ? row.palette.highlightedText : ThemeManager.secondaryTextColor
        }
    }
}
