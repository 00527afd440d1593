pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.SettingsWindow
import Quillora.Ui

// The provider the AI layer tries first; it falls back to the others on its own.
ColumnLayout {
    id: root

    property PreferredProviderModel model: PreferredProviderModel {}

    Layout.fillWidth: true
    spacing: 8

    SectionHeader {
        symbol: "arrow.triangle.branch"
        title: "Preferred AI Provider"
        headline: true
    }
    SectionCaption {
        text: "Which provider Quillora tries first for briefs, synthesis, and Q&A. Falls back to others if the "
              + "preferred isn't configured or errors."
    }
    SegmentedPicker {
        objectName: "preferredProviderPicker"
        labels: root.model.providerLabels
        currentIndex: root.model.preferredIndex
        onActivated: index => root.model.preferredIndex = index
    }
}
