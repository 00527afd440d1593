pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillora.Ui

// A section's title: the third-level title in bold.
Label {
    textFormat: Text.PlainText
    font.family: Typography.title3.family
    font.pixelSize: Typography.title3.pixelSize
    font.bold: true
    color: ThemeManager.primaryTextColor
}
