pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.SettingsWindow
import Quillora.Ui

// The pointer from a model section down to the Storage section.
RowLayout {
    Layout.topMargin: 2
    spacing: 4

    Icon {
        name: "internaldrive"
        size: Typography.caption2.pixelSize
        color: SettingsColors.tertiaryText
    }
    Label {
        text: "Manage downloads in Settings → Storage below ↓"
        textFormat: Text.PlainText
        font: Typography.caption2
        color: SettingsColors.tertiaryText
    }
}
