import QtQuick
import QtQuick.Controls
import Quillora.Capture

// The confirming button of a tool sheet ("Save", "Insert"): filled with the accent
// colour, and plainly greyed while it cannot act.
Button {
    id: button

    highlighted: true
    palette.button: button.enabled ? ToolSheetStyle.colors.accent : ToolSheetStyle.mid
    palette.buttonText: button.enabled ? ToolSheetStyle.highlightedText : ToolSheetStyle.disabledText
}
