pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillora.Ui
import Quillora.Live

// The live monitor's own window, modal to the main window: too large for a sheet
// inside it. Whoever opens it makes it with a new live monitor and destroys both when
// it closes, which ends the streams still running.
ApplicationWindow {
    id: root

    required property LiveMonitorService monitor

    objectName: "liveMonitorWindow"
    title: "Live Monitor"
    modality: Qt.WindowModal
    width: Math.min(1400, Screen.desktopAvailableWidth)
    height: Math.min(900, Screen.desktopAvailableHeight)
    minimumWidth: Math.min(1100, Screen.desktopAvailableWidth)
    minimumHeight: Math.min(720, Screen.desktopAvailableHeight)
    color: ThemeManager.backgroundColor

    LiveMonitorView {
        objectName: "liveMonitorView"
        anchors.fill: parent
        monitor: root.monitor
        onCloseRequested: root.close()
    }
}
