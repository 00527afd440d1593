pragma ComponentBehavior: Bound
import QtQuick
import Quillora.Ui

// One symbol by its name, drawn from the icon font: Icon { name: "camera.fill"; size: 16 }.
Text {
    id: root

    required property string name
    property real size: 16

    // A glyph of the icon font means nothing read aloud; the control it sits in has the name.
    Accessible.ignored: true
    text: Symbols.glyphFor(root.name)
    textFormat: Text.PlainText
    font.family: Symbols.fontFamily
    font.pixelSize: root.size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
