pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui
import Quillora.Live

// A sheet of the live page that is not built yet: its title, a line on what it
// will hold, and "Done".
LiveSheet {
    id: root

    property string message: ""

    width: 560
    height: 420

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            Label {
                text: root.title
                textFormat: Text.PlainText
                font.family: Typography.title3.family
                font.pixelSize: Typography.title3.pixelSize
                font.bold: true
                color: ThemeManager.primaryTextColor
            }
            Item { Layout.fillWidth: true }
            Button {
                text: "Done"
                highlighted: true
                onClicked: root.cancel()
            }
        }
        Label {
            Layout.fillWidth: true
            Layout.fillHeight: true
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: root.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: ThemeManager.secondaryTextColor
        }
    }
}
