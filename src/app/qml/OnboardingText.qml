pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// A paragraph of the onboarding: centred lines in the secondary colour, wrapped at
// `maximumWidth`.
Label {
    id: root

    property real maximumWidth: 380

    Layout.alignment: Qt.AlignHCenter
    Layout.maximumWidth: root.maximumWidth
    textFormat: Text.PlainText
    wrapMode: Text.WordWrap
    horizontalAlignment: Text.AlignHCenter
    font: Typography.body
    color: ThemeManager.secondaryTextColor
}
