import QtQuick
import QtWebEngine
import Quillora.GraphPages

// One graph web view filling the window, with a way for the test to read the page:
// `evaluate` runs a script whose value (a string) lands in `result`.
Item {
    id: root

    required property entityGraph graph
    property string result: ""
    property int answers: 0
    property alias view: webView

    function evaluate(script) {
        webView.runJavaScript(script, function (value) {
            root.result = String(value);
            root.answers += 1;
        });
    }

    GraphWebView {
        id: webView
        objectName: "graphWebView"
        anchors.fill: parent
        graphData: root.graph
    }
}
