pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillora.Export
import Quillora.Ui

// "Import from Another Quillora": the other library's videos, to choose which come
// over. An application-modal dialog window of a fixed size with no close,
// minimise or maximise button; it ends through Cancel or Import.
Window {
    id: root

    required property LibraryImportPickerModel picker

    title: root.picker.windowTitle
    width: 560
    height: 520
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    flags: Qt.Dialog | Qt.CustomizeWindowHint | Qt.WindowTitleHint
    modality: Qt.ApplicationModal
    color: ThemeManager.elevatedSurfaceColor

    VideoChecklistForm {
        anchors.fill: parent
        anchors.margins: 20
        checklist: root.picker.videos
        title: root.picker.heading
        note: root.picker.explanation
        selectAllTitle: root.picker.selectAllTitle
        confirmTitle: root.picker.importButtonTitle
        onConfirmed: root.picker.accept()
        onCancelled: root.picker.cancel()
    }
}
