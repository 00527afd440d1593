pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.GraphPages
import Quillora.Ui

// Before a tension map: how many briefs there are and, from two on, the scope field
// and "Build Tension Map"; with fewer, what the page needs.
Item {
    id: root

    required property SynthesisPageModel model

    objectName: "synthesisStartPanel"

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(root.width - 48, 520)
        spacing: 16

        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "arrow.triangle.merge"
            size: 48
            color: ThemeManager.secondaryTextColor
        }
        Label {
            objectName: "synthesisStartTitle"
            Layout.alignment: Qt.AlignHCenter
            text: root.model.startTitle
            textFormat: Text.PlainText
            font: Typography.title3
            color: ThemeManager.primaryTextColor
        }
        TextField {
            objectName: "synthesisScopeField"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 400
            visible: root.model.canBuild
            placeholderText: "Scope (optional): e.g. \"AI policy\" or \"all\""
            text: root.model.scopeQuery
            onTextEdited: root.model.scopeQuery = text
        }
        Button {
            objectName: "buildTensionMapButton"
            Layout.alignment: Qt.AlignHCenter
            visible: root.model.canBuild
            highlighted: true
            text: "Build Tension Map"
            onClicked: root.model.buildTensionMap()
        }
        Label {
            objectName: "synthesisHint"
            Layout.alignment: Qt.AlignHCenter
            visible: !root.model.canBuild
            text: "Process at least 2 videos with briefs to use synthesis"
            textFormat: Text.PlainText
            font: Typography.body
            color: ThemeManager.secondaryTextColor
        }
    }
}
