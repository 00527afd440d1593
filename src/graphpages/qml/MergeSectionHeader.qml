pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillora.Ui

// The header of one section of the merge sheet's list.
Label {
    objectName: "mergeSectionHeader"
    topPadding: 8
    bottomPadding: 4
    textFormat: Text.PlainText
    font: Typography.caption
    color: ThemeManager.secondaryTextColor
}
