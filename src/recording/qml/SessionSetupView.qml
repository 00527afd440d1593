pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Recording
import Quillora.Ui

// The session window's first page: join the meeting, show its window here, choose
// what to record, the one-time notice, and "Start Session"; the mirrored window's
// preview beside. Every decision is the presenter's; every edit goes to the model.
Item {
    id: root

    required property SessionModel model
    readonly property WindowMirror mirror: root.model.mirror
    readonly property SessionRecorder recorder: root.model.recorder
    readonly property bool onScreen: root.visible && root.Window.visibility !== Window.Hidden

    onOnScreenChanged: {
        if (root.onScreen)
            presenter.pageShown();
    }

    SessionSetupPresenter {
        id: presenter
        model: root.model
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 24

        ColumnLayout {
            Layout.preferredWidth: 440
            Layout.maximumWidth: 440
            Layout.fillHeight: true
            Layout.alignment: Qt.AlignTop
            spacing: 18

            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: "New Session"
                textFormat: Text.PlainText
                font.family: Typography.title2.family
                font.pixelSize: Typography.title2.pixelSize
                font.bold: true
                color: ThemeManager.primaryTextColor
            }

            SetupJoinStep {
                Layout.fillWidth: true
                model: root.model
                presenter: presenter
            }
            SetupWindowStep {
                Layout.fillWidth: true
                mirror: root.mirror
                presenter: presenter
            }
            SetupRecordStep {
                Layout.fillWidth: true
                model: root.model
                recorder: root.recorder
                presenter: presenter
            }

            Rectangle {
                objectName: "setupConsentCard"
                Layout.fillWidth: true
                visible: !presenter.consentAcknowledged
                implicitHeight: consent.implicitHeight + 24
                radius: 8
                color: Qt.rgba(SystemColors.orange.r, SystemColors.orange.g, SystemColors.orange.b, 0.1)

                ColumnLayout {
                    id: consent
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 6

                    SymbolLabel {
                        Layout.fillWidth: true
                        symbol: "hand.raised"
                        text: "Before you record"
                        font: Typography.headline
                    }
                    Text {
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        Layout.fillWidth: true
                        text: RecordingTexts.recordingLawsNotice + " " + RecordingTexts.recordingsStayOnThisComputer
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Typography.callout
                        color: ThemeManager.primaryTextColor
                    }
                    Button {
                        objectName: "setupUnderstandButton"
                        text: "I Understand"
                        onClicked: presenter.acknowledgeConsent()
                    }
                }
            }

            SymbolLabel {
                objectName: "sessionError"
                Layout.fillWidth: true
                visible: root.model.error !== ""
                symbol: "exclamationmark.triangle"
                text: root.model.error
                color: SystemColors.red
            }

            RowLayout {
                spacing: 12

                TintedButton {
                    objectName: "startSessionButton"
                    text: "Start Session"
                    symbol: "record.circle"
                    tint: SystemColors.red
                    titleFont: Typography.title3
                    topPadding: 8
                    bottomPadding: 8
                    enabled: presenter.consentAcknowledged
                    onClicked: presenter.startSession()
                }
                LinkButton {
                    objectName: "compactRecorderLink"
                    text: "Compact audio recorder instead"
                    onClicked: presenter.openCompactRecorder()
                }
            }

            Item {
                Layout.fillHeight: true
            }
        }

        Rectangle {
            objectName: "preview"
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: 10
            color: "black"
            clip: true

            MirrorView {
                anchors.fill: parent
                // Inset so the square corners of the picture stay inside the round ones.
                anchors.margins: 2
                surface: root.mirror.surface
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                objectName: "previewPlaceholder"
                anchors.centerIn: parent
                visible: !RecordingDisplay.hasPicture(root.mirror.surface)
                text: "The meeting window appears here"
                textFormat: Text.PlainText
                font: Typography.body
                // Secondary text on the preview's black.
                color: Qt.rgba(1, 1, 1, 0.6)
            }
        }
    }
}
