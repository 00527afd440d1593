pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// The way to the uninstall script, which the settings page presents as a sheet.
ColumnLayout {
    id: root

    signal uninstallRequested

    Layout.fillWidth: true
    spacing: 8

    SectionTitle {
        text: "Data Management"
    }
    Button {
        objectName: "uninstallScriptButton"
        text: "Generate Uninstall Script..."
        palette.buttonText: SystemColors.red
        onClicked: root.uninstallRequested()
    }
}
