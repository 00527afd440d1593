pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// One flashcard with its answer always in view.
Control {
    id: root

    required property string question
    required property string answer

    padding: 8
    background: Rectangle {
        radius: 6
        color: SystemColors.quaternaryFill
    }
    contentItem: ColumnLayout {
        spacing: 4

        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Layout.fillWidth: true
            text: root.question
            textFormat: Text.PlainText
            font.family: Typography.callout.family
            font.pixelSize: Typography.callout.pixelSize
            font.bold: true
            color: SystemColors.label
            wrapMode: Text.Wrap
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Layout.fillWidth: true
            text: root.answer
            textFormat: Text.PlainText
            font: Typography.callout
            color: SystemColors.secondaryLabel
            wrapMode: Text.Wrap
        }
    }
}
