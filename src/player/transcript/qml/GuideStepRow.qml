pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quillora.Ui

// One numbered step of the copy guide; its description wraps and is never cut.
RowLayout {
    id: root

    required property int number
    required property string symbol
    required property string title
    required property string description
    required property color secondaryText

    spacing: 12

    Rectangle {
        Layout.alignment: Qt.AlignTop
        implicitWidth: 28
        implicitHeight: 28
        radius: 14
        color: SystemColors.accent
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            anchors.centerIn: parent
            text: root.number
            textFormat: Text.PlainText
            font.pixelSize: Typography.callout.pixelSize
            font.bold: true
            color: "white"
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        spacing: 4
        RowLayout {
            spacing: 6
            Icon {
                Layout.preferredWidth: 16
                name: root.symbol
                size: 14
                color: SystemColors.accent
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: root.title
                textFormat: Text.PlainText
                font.pixelSize: Typography.callout.pixelSize
                font.bold: true
                color: "white"
            }
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            objectName: "stepDescription"
            Layout.fillWidth: true
            text: root.description
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Typography.caption
            color: root.secondaryText
        }
    }
}
