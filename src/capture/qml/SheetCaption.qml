import QtQuick
import QtQuick.Controls
import Quillora.Ui
import Quillora.Capture

// A section caption of a tool sheet ("Preview", "LaTeX"): caption style, secondary colour.
Label {
    textFormat: Text.PlainText
    font: Typography.caption
    color: ToolSheetStyle.colors.secondaryLabel
}
