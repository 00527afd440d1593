pragma ComponentBehavior: Bound
import QtQuick
import Quillora.Player

// The player area of a video-service video: the web player for `videoId`, whose
// reports become the page model's state, and the error screen over it once the
// player reports an error. Every id gets a new web player, and starts without the
// error screen, also after another kind of item was open in between.
Item {
    id: root

    required property string videoId
    required property PlayerViewModel viewModel
    required property BrowserOpener browserOpener

    // The error code the player reported last; `hasError` false: no error screen.
    property bool hasError: false
    property int errorCode: 0

    function clearError() {
        root.hasError = false;
    }

    function reload() {
        root.clearError();
        player.setSource(Qt.resolvedUrl("YouTubePlayerView.qml"),
                         { videoId: root.videoId, browserOpener: root.browserOpener });
    }

    onVideoIdChanged: root.reload()
    onVisibleChanged: if (root.visible) root.clearError()
    Component.onCompleted: root.reload()

    Loader {
        id: player
        objectName: "webPlayer"
        anchors.fill: parent
        onLoaded: root.viewModel.attachYouTubeCoordinator(player.item.coordinator)
    }

    Connections {
        target: player.item
        ignoreUnknownSignals: true

        function onTimeUpdate(seconds: real) {
            root.viewModel.currentTime = seconds;
        }
        function onDurationReady(seconds: real) {
            root.viewModel.duration = seconds;
            root.viewModel.updateDuration(seconds);
        }
        function onStateChange(state: int) {
            root.viewModel.isPlaying = state === YouTubePlayerState.Playing;
        }
        function onError(code: int) {
            root.errorCode = code;
            root.hasError = true;
        }
    }

    YouTubeErrorView {
        objectName: "errorScreen"
        anchors.fill: parent
        visible: root.hasError
        videoId: root.videoId
        code: root.errorCode
        browserOpener: root.browserOpener
    }
}
