pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// A page that is not here yet: its symbol, its name, what it will hold, and a
// button that closes it.
Item {
    id: root

    required property string symbol
    required property string title
    required property string message
    signal done

    ColumnLayout {
        anchors.centerIn: parent
        width: parent.width - 64
        spacing: 12

        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: root.symbol
            size: 48
            color: ThemeManager.secondaryTextColor
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: root.title
            textFormat: Text.PlainText
            font: Typography.title2
            color: ThemeManager.primaryTextColor
        }
        Label {
            Layout.fillWidth: true
            text: root.message
            textFormat: Text.PlainText
            font: Typography.body
            color: ThemeManager.secondaryTextColor
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        Button {
            objectName: "doneButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            text: "Done"
            onClicked: root.done()
        }
    }
}
