import QtQuick
import Quillora.Ui

// Text the user may select and copy but not change, always plain: what it shows
// came from a frame or an AI and must never load an image or carry a link. A screen
// reader reads it as the text it is.
TextEdit {
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    readOnly: true
    selectByMouse: true
    textFormat: TextEdit.PlainText
    wrapMode: TextEdit.Wrap
    selectionColor: ThemeManager.accentColor
    selectedTextColor: "white"
}
