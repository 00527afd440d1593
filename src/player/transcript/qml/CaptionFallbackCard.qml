pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// One way to add a transcript: symbol and title, a description that wraps to every
// line it needs, a prominent button and, when given, a link-styled second button.
Rectangle {
    id: root

    required property string symbol
    required property string title
    required property string description
    required property string primaryText
    property string secondaryText: ""

    signal primaryClicked()
    signal secondaryClicked()

    implicitHeight: column.implicitHeight + 24
    radius: 10
    color: Qt.rgba(SystemColors.quaternaryFill.r, SystemColors.quaternaryFill.g, SystemColors.quaternaryFill.b,
                   SystemColors.quaternaryFill.a * 0.5)

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        RowLayout {
            spacing: 8
            Icon {
                name: root.symbol
                size: Typography.title3.pixelSize
                color: SystemColors.accent
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: root.title
                textFormat: Text.PlainText
                font: Typography.headline
                color: SystemColors.label
            }
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            objectName: "cardDescription"
            Layout.fillWidth: true
            text: root.description
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Typography.caption
            color: SystemColors.secondaryLabel
        }
        RowLayout {
            spacing: 12
            Button {
                objectName: "primaryButton"
                text: root.primaryText
                highlighted: true
                font: Typography.caption
                onClicked: root.primaryClicked()
            }
            Button {
                objectName: "secondaryButton"
                visible: root.secondaryText.length > 0
                flat: true
                text: root.secondaryText
                font: Typography.caption
                palette.buttonText: SystemColors.accent
                onClicked: root.secondaryClicked()
            }
        }
    }
}
