import QtQuick
import QtQuick.Controls
import Quillora.Ui
import Quillora.Capture

// A section heading of a tool sheet ("Editors"): caption size in bold, secondary colour.
Label {
    textFormat: Text.PlainText
    font.family: Typography.caption.family
    font.pixelSize: Typography.caption.pixelSize
    font.bold: true
    color: ToolSheetStyle.colors.secondaryLabel
}
