pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// A line of explanation under a heading: caption size, secondary colour, wrapping.
Label {
    Layout.fillWidth: true
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    font: Typography.caption
    color: ThemeManager.secondaryTextColor
}
