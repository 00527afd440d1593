pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Recording
import Quillora.Ui

// The session window's page while a session records and saves: the mirrored meeting
// (or a placeholder), the bar with the clock, the meters, warnings, capture, mark and
// stop, and beside it the session's timed notes and the field for the next one.
SplitView {
    id: root

    required property SessionModel model
    readonly property WindowMirror mirror: root.model.mirror
    readonly property SessionRecorder recorder: root.model.recorder

    orientation: Qt.Horizontal

    SessionLivePresenter {
        id: presenter
        model: root.model
    }

    Shortcut {
        sequence: "Ctrl+Shift+S"
        context: Qt.WindowShortcut
        enabled: presenter.captureEnabled
        onActivated: presenter.capture()
    }
    Shortcut {
        sequence: "Ctrl+Shift+M"
        context: Qt.WindowShortcut
        enabled: presenter.live
        onActivated: presenter.mark()
    }

    ColumnLayout {
        SplitView.minimumWidth: 480
        SplitView.fillWidth: true
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            MirrorView {
                objectName: "liveMirror"
                anchors.fill: parent
                surface: root.mirror.surface
            }
            ColumnLayout {
                objectName: "audioPlaceholder"
                anchors.centerIn: parent
                visible: !presenter.hasSurface
                spacing: 10

                Icon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "waveform"
                    size: 36
                    // Secondary text on the mirror's black.
                    color: Qt.rgba(1, 1, 1, 0.6)
                }
                Text {
                    objectName: "pictureLine"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    Layout.alignment: Qt.AlignHCenter
                    Layout.maximumWidth: 420
                    horizontalAlignment: Text.AlignHCenter
                    text: presenter.pictureLine
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Typography.body
                    color: Qt.rgba(1, 1, 1, 0.6)
                }
                Button {
                    objectName: "showWindowButton"
                    Layout.alignment: Qt.AlignHCenter
                    text: presenter.windowButtonTitle
                    onClicked: root.mirror.pickWindow()
                }
            }
        }
        Rectangle {
            objectName: "notSavingBanner"
            Layout.fillWidth: true
            visible: root.recorder.notSaving !== ""
            implicitHeight: banner.implicitHeight + 20
            color: SystemColors.red

            SymbolLabel {
                id: banner
                anchors.fill: parent
                anchors.margins: 10
                symbol: "exclamationmark.octagon.fill"
                text: root.recorder.notSaving
                font: Qt.font({
                    family: Typography.callout.family,
                    pixelSize: Typography.callout.pixelSize,
                    weight: Font.Medium
                })
                color: "white"
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: SystemColors.separator
        }
        SessionLiveBar {
            id: bar
            Layout.fillWidth: true
            recorder: root.recorder
            presenter: presenter
            // The note being typed reaches the draft before the session stops.
            onStopClicked: {
                Qt.inputMethod.commit();
                bar.forceActiveFocus();
                presenter.stop();
            }
        }
    }

    SessionNotesColumn {
        SplitView.minimumWidth: 260
        SplitView.preferredWidth: 320
        SplitView.maximumWidth: 420
        model: root.model
        presenter: presenter
    }
}
