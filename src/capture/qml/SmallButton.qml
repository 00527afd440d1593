import QtQuick
import QtQuick.Controls
import Quillora.Ui

// A button of the small control size ("Clear", "Undo"): smaller type and no more
// width than its text needs.
Button {
    id: button

    font: Typography.callout
    leftPadding: 8
    rightPadding: 8
    topPadding: 3
    bottomPadding: 3
    implicitWidth: button.implicitContentWidth + button.leftPadding + button.rightPadding
    implicitHeight: button.implicitContentHeight + button.topPadding + button.bottomPadding + 4
}
