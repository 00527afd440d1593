pragma ComponentBehavior: Bound
import QtQuick
import Quillora.Ui

// A numbered step's heading on the setup page: "1. Join your meeting".
Text {
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    id: root

    required property int number
    required property string title

    text: root.number + ". " + root.title
    textFormat: Text.PlainText
    font: Typography.headline
    color: ThemeManager.primaryTextColor
}
