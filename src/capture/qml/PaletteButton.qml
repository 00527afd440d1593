pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One palette cell of a notation sheet: the face in large type over its short name
// on one line, on a rounded fill, filling its grid column. Its tooltip shows
// `toolTipText` as plain text, since it may be a piece of the user's notation.
AbstractButton {
    id: cell

    required property string face
    required property string label
    required property string toolTipText
    property real faceSize: 18
    property real labelSize: 8
    property real minimumHeight: 44
    property real cornerRadius: 6
    property color fillColor
    property color textColor
    property color labelColor

    Layout.fillWidth: true
    Layout.preferredWidth: 10
    Layout.minimumWidth: 10
    // A row is as tall as its tallest face; every cell of it takes that height.
    Layout.fillHeight: true
    implicitHeight: Math.max(cell.minimumHeight, faces.implicitHeight + 8)
    hoverEnabled: true
    // A click leaves the keyboard with the text field.
    focusPolicy: Qt.NoFocus

    background: Rectangle {
        radius: cell.cornerRadius
        color: cell.fillColor
        border.width: cell.hovered ? 1 : 0
        border.color: cell.labelColor
    }
    contentItem: Column {
        id: faces
        spacing: 2
        topPadding: 4
        bottomPadding: 4

        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            id: faceText
            objectName: "face"
            width: faces.width
            horizontalAlignment: Text.AlignHCenter
            // Some fonts draw a sign as a mark of no width that hangs left of its
            // place (Symbola's clefs), and a text of nothing else is not drawn at
            // all; an em space before such a face gives it room to hang into.
            text: faceMetrics.advanceWidth > 0 || cell.face.length === 0 ? cell.face : "\u2003" + cell.face
            textFormat: Text.PlainText
            font.pixelSize: cell.faceSize
            color: cell.textColor

            TextMetrics {
                id: faceMetrics
                font: faceText.font
                text: cell.face
            }
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            width: faces.width
            horizontalAlignment: Text.AlignHCenter
            text: cell.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: cell.labelSize
            color: cell.labelColor
        }
    }

    ToolTip {
        id: tip
        objectName: "toolTip"
        visible: cell.hovered
        delay: 300
        text: cell.toolTipText

        contentItem: Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: tip.text
            textFormat: Text.PlainText
            color: tip.palette.toolTipText
            font: tip.font
        }
    }
}
