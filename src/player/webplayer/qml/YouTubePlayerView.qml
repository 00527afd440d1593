pragma ComponentBehavior: Bound
import QtQuick
import QtWebChannel
import QtWebEngine
import Quillora.Player

// The embedded web player of one video-service video: a web view showing the
// player page, its "playerEvent" bridge and its coordinator. A new video id gets a
// new view (the web player area reloads it), so `videoId` is set once.
Item {
    id: root

    required property string videoId
    required property BrowserOpener browserOpener

    signal timeUpdate(real seconds)
    signal durationReady(real seconds)
    signal stateChange(int state)
    signal error(int code)
    // Made with the view; the web player area hands it to the model once loaded.
    readonly property WebPlayerCoordinator coordinator: playerCoordinator

    WebPlayerBridge {
        id: bridge
        WebChannel.id: "playerEvent"
        onTimeUpdate: seconds => root.timeUpdate(seconds)
        onDurationReady: seconds => {
            playerCoordinator.playerBecameReady();
            root.durationReady(seconds);
        }
        onStateChange: state => root.stateChange(state)
        onError: code => root.error(code)
    }

    WebChannel {
        id: channel
        registeredObjects: [bridge]
    }

    WebPlayerCoordinator {
        id: playerCoordinator
        objectName: "coordinator"
        webView: web
    }

    WebEngineView {
        id: web
        objectName: "webView"
        anchors.fill: parent
        backgroundColor: "black"
        settings.playbackRequiresUserGesture: false
        webChannel: channel
        webChannelWorld: WebEngineScript.UserWorld

        // Our page is the only main-frame load; a link the user follows goes to the
        // browser. The player's own frame navigates as it likes.
        onNavigationRequested: request => {
            if (!request.isMainFrame || playerCoordinator.acceptsMainFrameNavigation(request.url))
                return;
            request.reject();
            if (request.navigationType === WebEngineNavigationRequest.LinkClickedNavigation)
                root.browserOpener.open(request.url);
        }
        // Never opened here: not calling openIn refuses the window.
        onNewWindowRequested: request => root.browserOpener.open(request.requestedUrl)

        Component.onCompleted: {
            userScripts.insert(playerCoordinator.bridgeScript());
            playerCoordinator.loadPage(root.videoId);
        }
    }
}
