pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui
import Quillora.Live

// "New Coverage": a name for the streams running now and those that follow. "Cancel"
// (Escape) empties it; "Start Coverage" (Return) opens the coverage under the name
// without its spaces.
LiveSheet {
    id: root

    required property LivePageModel page

    objectName: "newCoverageSheet"
    title: "New Coverage"
    width: 420
    height: form.implicitHeight + 2 * form.anchors.margins
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    presented: root.page.showNewCoverage
    onCancel: root.page.cancelNewCoverage()
    onVisibleChanged: if (visible) nameField.forceActiveFocus()

    ColumnLayout {
        id: form
        anchors.fill: parent
        anchors.margins: 16
        spacing: 16

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "New Coverage"
            textFormat: Text.PlainText
            font.family: Typography.title3.family
            font.pixelSize: Typography.title3.pixelSize
            font.bold: true
            color: ThemeManager.primaryTextColor
        }
        Label {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            horizontalAlignment: Text.AlignHCenter
            text: root.page.newCoverageExplanation
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Typography.caption
            color: ThemeManager.secondaryTextColor
        }
        TextField {
            id: nameField
            objectName: "coverageNameField"
            Layout.fillWidth: true
            placeholderText: "e.g. Fed Decision 2026-Q2"
            Accessible.name: "Coverage name"
            text: root.page.newCoverageName
            onTextEdited: root.page.newCoverageName = text
            onAccepted: root.page.startCoverage()
        }
        RowLayout {
            Layout.fillWidth: true
            Button {
                objectName: "cancelCoverageButton"
                text: "Cancel"
                onClicked: root.page.cancelNewCoverage()
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "startCoverageButton"
                text: "Start Coverage"
                highlighted: true
                enabled: root.page.canStartCoverage
                onClicked: root.page.startCoverage()
            }
        }
    }
}
