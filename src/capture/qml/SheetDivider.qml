import QtQuick
import QtQuick.Layouts
import Quillora.Capture

// A one-point line across a tool sheet.
Rectangle {
    Layout.fillWidth: true
    implicitHeight: 1
    color: ToolSheetStyle.colors.separator
}
