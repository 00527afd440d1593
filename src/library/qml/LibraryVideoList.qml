pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Library
import Quillora.Ui

// The videos of the selection.
ListView {
    id: root

    required property LibraryModel library

    clip: true
    model: root.library.displayedVideos
    ScrollBar.vertical: ScrollBar {}
    delegate: ItemDelegate {
        required property string title
        width: ListView.view.width
        contentItem: Label {
            text: parent.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: ThemeManager.primaryTextColor
        }
    }
}
