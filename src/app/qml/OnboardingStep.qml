pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// One step of the onboarding: its symbol and bold title over the step's own content,
// centred, 16 points apart.
ColumnLayout {
    id: root

    required property string symbol
    required property string title
    property real symbolSize: 48
    property color symbolColor: ThemeManager.accentColor
    property font titleFont: Typography.title

    Layout.alignment: Qt.AlignHCenter
    spacing: 16

    Icon {
        objectName: "stepSymbol"
        Layout.alignment: Qt.AlignHCenter
        name: root.symbol
        size: root.symbolSize
        color: root.symbolColor
    }
    Label {
        objectName: "stepTitle"
        Layout.alignment: Qt.AlignHCenter
        text: root.title
        textFormat: Text.PlainText
        font.family: root.titleFont.family
        font.pixelSize: root.titleFont.pixelSize
        font.bold: true
        color: ThemeManager.primaryTextColor
    }
}
