import QtQuick
import QtWebEngine

// A bare web view for a page the test publishes itself, with the same way to read it.
Item {
    id: root

    property string result: ""
    property int answers: 0
    property alias view: webView

    function evaluate(script) {
        webView.runJavaScript(script, function (value) {
            root.result = String(value);
            root.answers += 1;
        });
    }

    WebEngineView {
        id: webView
        objectName: "plainWebView"
        anchors.fill: parent
    }
}
