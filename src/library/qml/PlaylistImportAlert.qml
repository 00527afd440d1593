pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Library
import Quillora.Ui

// Says that an import ended without a playlist, and why that may be.
Dialog {
    id: root

    required property LibraryModel model
    property string message: ""
    property string informativeText: ""

    objectName: "playlistImportAlert"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 360
    modal: true
    standardButtons: Dialog.Ok
    padding: 16

    background: Rectangle {
        radius: 10
        color: ThemeManager.elevatedSurfaceColor
        border.color: ThemeManager.borderColor
    }

    Connections {
        target: root.model
        function onPlaylistImportFailed(title, informativeText) {
            root.message = title
            root.informativeText = informativeText
            root.open()
        }
    }

    contentItem: ColumnLayout {
        spacing: 8
        Label {
            Layout.fillWidth: true
            text: root.message
            textFormat: Text.PlainText
            font: Typography.headline
            color: ThemeManager.primaryTextColor
            wrapMode: Text.Wrap
        }
        Label {
            Layout.fillWidth: true
            text: root.informativeText
            textFormat: Text.PlainText
            color: ThemeManager.secondaryTextColor
            wrapMode: Text.Wrap
        }
    }
}
