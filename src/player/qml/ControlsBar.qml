pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Player
import Quillora.Ui

// The bar under the player: a progress bar that doubles as a scrubber over one row
// of controls for the open item. It binds no keys; the window's key handler does.
ColumnLayout {
    id: root

    required property QtObject viewModel
    property bool isTheaterMode: false

    // The theater button: the window flips its own flag.
    signal theaterModeToggled()

    spacing: 0

    ControlsBarPresenter {
        id: presenter
        viewModel: root.viewModel
        isTheaterMode: root.isTheaterMode
    }

    Item {
        objectName: "progressBar"
        Accessible.role: Accessible.ProgressBar
        Accessible.name: "Playback position"
        Layout.fillWidth: true
        Layout.leftMargin: 4
        Layout.rightMargin: 4
        implicitHeight: 4

        Rectangle {
            anchors.fill: parent
            color: ThemeManager.secondaryTextColor
            opacity: 0.3
        }
        Rectangle {
            objectName: "playedPart"
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: parent.width * presenter.progress
            color: ThemeManager.accentColor
        }
        MouseArea {
            objectName: "scrubber"
            // A little taller than the bar, so the thin bar is easy to hit.
            anchors.fill: parent
            anchors.topMargin: -4
            anchors.bottomMargin: -4
            hoverEnabled: true
            preventStealing: true
            cursorShape: Qt.PointingHandCursor
            onPressed: mouse => presenter.scrub(mouse.x, width)
            onPositionChanged: mouse => {
                if (pressed)
                    presenter.scrub(mouse.x, width);
            }
        }
    }

    RowLayout {
        objectName: "playerControls"
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.topMargin: 8
        Layout.bottomMargin: 8
        spacing: 12

        ControlsBarButton {
            objectName: "previousVideoButton"
            visible: presenter.showsPlaylistControls
            enabled: presenter.previousEnabled
            symbol: "backward.end.fill"
            tooltip: presenter.previousTooltip
            onClicked: presenter.previousVideo()
        }
        ControlsBarButton {
            objectName: "backTenButton"
            symbol: "gobackward.10"
            tooltip: presenter.backTenTooltip
            onClicked: presenter.skip(-10)
        }
        ControlsBarButton {
            objectName: "backFiveButton"
            symbol: "gobackward.5"
            tooltip: presenter.backFiveTooltip
            onClicked: presenter.skip(-5)
        }
        ControlsBarButton {
            objectName: "playPauseButton"
            symbol: presenter.playPauseSymbol
            symbolSize: Typography.title3.pixelSize + 4
            tooltip: presenter.playPauseTooltip
            onClicked: presenter.togglePlayPause()
        }
        ControlsBarButton {
            objectName: "forwardFiveButton"
            symbol: "goforward.5"
            tooltip: presenter.forwardFiveTooltip
            onClicked: presenter.skip(5)
        }
        ControlsBarButton {
            objectName: "forwardTenButton"
            symbol: "goforward.10"
            tooltip: presenter.forwardTenTooltip
            onClicked: presenter.skip(10)
        }
        ControlsBarButton {
            objectName: "nextVideoButton"
            visible: presenter.showsPlaylistControls
            enabled: presenter.nextEnabled
            symbol: "forward.end.fill"
            tooltip: presenter.nextTooltip
            onClicked: presenter.nextVideo()
        }
        Label {
            objectName: "playlistPosition"
            visible: presenter.playlistPosition !== ""
            text: presenter.playlistPosition
            textFormat: Text.PlainText
            font: Typography.caption2
            color: ThemeManager.secondaryTextColor
            leftPadding: 4
            rightPadding: 4
        }
        Label {
            objectName: "timeText"
            text: presenter.timeText
            textFormat: Text.PlainText
            font.pixelSize: Typography.caption.pixelSize
            color: ThemeManager.secondaryTextColor
        }
        ControlsBarButton {
            objectName: "captureButton"
            visible: presenter.showsCapture
            enabled: presenter.captureEnabled
            symbol: presenter.captureSymbol
            tooltip: presenter.captureTooltip
            onClicked: presenter.captureFrame()
        }
        ControlsBarButton {
            objectName: "autoDetectButton"
            visible: presenter.showsAutoDetect
            enabled: presenter.autoDetectEnabled
            symbol: presenter.autoDetectSymbol
            tooltip: presenter.autoDetectTooltip
            onClicked: presenter.generateVisualTimeline()
        }

        Item {
            Layout.fillWidth: true
        }

        ControlsBarButton {
            objectName: "captionsButton"
            visible: presenter.showsCaptionsToggle
            symbol: presenter.captionsSymbol
            symbolColor: presenter.captionsOn ? ThemeManager.accentColor : ThemeManager.secondaryTextColor
            tooltip: presenter.captionsTooltip
            onClicked: presenter.toggleCaptions()
        }
        ControlsBarButton {
            objectName: "theaterButton"
            symbol: presenter.theaterSymbol
            tooltip: presenter.theaterTooltip
            onClicked: root.theaterModeToggled()
        }
        ToolButton {
            id: rateButton
            objectName: "rateMenuButton"
            flat: true
            padding: 4
            focusPolicy: Qt.TabFocus
            text: presenter.rateLabel
            Accessible.name: "Playback speed " + presenter.rateLabel
            font.pixelSize: Typography.caption.pixelSize
            onClicked: rateMenu.open()

            Menu {
                id: rateMenu
                objectName: "rateMenu"
                y: -height

                Repeater {
                    model: presenter.rateMenuLabels
                    MenuItem {
                        required property string modelData
                        required property int index
                        text: modelData
                        onTriggered: presenter.chooseRate(index)
                    }
                }
            }
        }
        ControlsBarButton {
            objectName: "muteButton"
            symbol: presenter.muteSymbol
            tooltip: presenter.muteTooltip
            onClicked: presenter.toggleMute()
        }
        Slider {
            objectName: "volumeSlider"
            Accessible.name: "Volume"
            Layout.preferredWidth: 70
            from: 0
            to: 1
            focusPolicy: Qt.TabFocus
            value: presenter.volumeSliderValue
            onMoved: presenter.setVolume(value)
        }
    }
}
