pragma ComponentBehavior: Bound
import QtQuick
import QtWebChannel
import QtWebEngine
import Quillora.GraphPages

// The force-directed drawing of one graph, and the clicks on its nodes. The page
// is loaded once, when the view is made: a graph given later changes nothing, so
// the graph page makes a new view for every load.
WebEngineView {
    id: root

    required property entityGraph graphData
    // A node's circle was clicked; `id` is the node's, as the graph gave it.
    signal nodeClicked(string id)
    // Escape was pressed while the drawing had the keys.
    signal escapePressed()

    backgroundColor: "#1a1a2e"
    // NOTE: activeFocusOnPress stays on. Without it the engine drops every press and
    // move while the view lacks the focus, so no click or drag reaches the page; only
    // the wheel does.
    // The page is local content, which may not reach the network. (It loads its
    // scripts from its own local scheme, which the file-access setting governs.)
    settings.localContentCanAccessRemoteUrls: false
    settings.javascriptCanOpenWindows: false
    webChannel: channel

    // The engine keeps Escape for the page, which does nothing with it, so it would
    // never close the panel or the sheet: it is taken before the engine sees it.
    Shortcut {
        sequence: "Escape"
        enabled: root.activeFocus
        onActivated: root.escapePressed()
    }

    GraphBridge {
        id: pageBridge
        WebChannel.id: "graphBridge"
        onNodeClicked: nodeId => root.nodeClicked(nodeId)
    }

    WebChannel {
        id: channel
        registeredObjects: [pageBridge]
    }

    GraphWebViewCoordinator {
        id: coordinator
        objectName: "coordinator"
        webView: root
        bridge: pageBridge
    }

    // Only the page's own load goes ahead; a window the page asks for is never
    // opened, since nothing here calls openIn.
    onNavigationRequested: request => {
        if (!coordinator.acceptsNavigation(request.url))
            request.reject();
    }
    // The drawing has no context menu: reloading, saving or inspecting the page
    // means nothing here.
    onContextMenuRequested: request => request.accepted = true

    Component.onCompleted: coordinator.loadGraph(root.graphData)
}
