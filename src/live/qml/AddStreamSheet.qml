pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui
import Quillora.Live

// "Add Live Stream": the address, a title and the alert keywords. "Cancel" (Escape)
// closes it and keeps what was typed; "Start Monitoring" (Return) adds the stream.
LiveSheet {
    id: root

    required property LivePageModel page

    objectName: "addStreamSheet"
    title: "Add Live Stream"
    width: 400
    height: form.implicitHeight + 2 * form.anchors.margins
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    presented: root.page.showAddStream
    onCancel: root.page.cancelAddStream()
    onVisibleChanged: if (visible) urlField.forceActiveFocus()

    ColumnLayout {
        id: form
        anchors.fill: parent
        anchors.margins: 16
        spacing: 16

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Add Live Stream"
            textFormat: Text.PlainText
            font.family: Typography.title3.family
            font.pixelSize: Typography.title3.pixelSize
            font.bold: true
            color: ThemeManager.primaryTextColor
        }
        TextField {
            id: urlField
            objectName: "streamUrlField"
            Layout.fillWidth: true
            placeholderText: "YouTube URL or HLS stream URL"
            Accessible.name: "Stream address"
            text: root.page.newStreamURL
            onTextEdited: root.page.newStreamURL = text
            onAccepted: root.page.startMonitoring()
        }
        TextField {
            objectName: "streamTitleField"
            Layout.fillWidth: true
            placeholderText: "Title"
            Accessible.name: "Title"
            text: root.page.newStreamTitle
            onTextEdited: root.page.newStreamTitle = text
            onAccepted: root.page.startMonitoring()
        }
        TextField {
            objectName: "alertKeywordsField"
            Layout.fillWidth: true
            placeholderText: "Alert keywords (comma-separated)"
            Accessible.name: "Alert keywords"
            text: root.page.newAlertKeywords
            onTextEdited: root.page.newAlertKeywords = text
            onAccepted: root.page.startMonitoring()
        }
        Label {
            Layout.fillWidth: true
            text: "YouTube Live, regular YouTube videos, or direct HLS (.m3u8) URLs all work. Keywords trigger alerts when detected in the live transcript."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Typography.caption
            color: SystemColors.tertiaryLabel
        }
        RowLayout {
            Layout.fillWidth: true
            Button {
                objectName: "cancelAddStreamButton"
                text: "Cancel"
                onClicked: root.page.cancelAddStream()
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "startMonitoringButton"
                text: "Start Monitoring"
                highlighted: true
                enabled: root.page.canStartMonitoring
                onClicked: root.page.startMonitoring()
            }
        }
    }
}
