pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// The uninstall-script sheet over the settings window.
Window {
    id: root

    signal dismissed

    objectName: "uninstallSheet"
    title: "Uninstall Quillora"
    flags: Qt.Dialog
    modality: Qt.WindowModal
    width: 450
    height: 420
    minimumWidth: 450
    maximumWidth: 450
    minimumHeight: 420
    maximumHeight: 420
    color: ThemeManager.elevatedSurfaceColor

    onClosing: root.dismissed()

    SectionPlaceholder {
        anchors.fill: parent
        anchors.margins: 24
        title: "Uninstall Quillora"
        note: "The clean-up script will be saved from here."
    }
}
