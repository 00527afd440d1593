#pragma once

#include "graphpages/entitygraph.h"
#include "graphpages/graphbridge.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace quillora {

class GraphBridge;
class GraphPageSchemeHandler;

// Loads one graph page into its view's web engine, decides which navigations the
// view takes (the load of that page, once, and nothing else) and tells the view's
// bridge which page its messages must come from. It lives and dies with its view,
// and the page's address goes with it. GUI thread.
class GraphWebViewCoordinator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The view's WebEngineView; set once by the view.
    Q_PROPERTY(QQuickItem *webView READ webView WRITE setWebView NOTIFY webViewChanged)
    // The view's channel object; set once by the view.
    Q_PROPERTY(quillora::GraphBridge *bridge READ bridge WRITE setBridge NOTIFY bridgeChanged)

public:
    using QObject::QObject;
    ~GraphWebViewCoordinator() override;

    QQuickItem *webView() const { return m_webView.data(); }
    void setWebView(QQuickItem *view);
    GraphBridge *bridge() const { return m_bridge.data(); }
    void setBridge(GraphBridge *bridge);

    // Publishes the page of `graph` on the view's profile and loads it. A graph
    // with no JSON form loads nothing and leaves the view empty.
    Q_INVOKABLE void loadGraph(const quillora::EntityGraph &graph);
    // Whether the view may navigate to `url`: only the first load of its own page.
    Q_INVOKABLE bool acceptsNavigation(const QUrl &url);

    // Where the page is served; empty until it is.
    QUrl pageAddress() const { return m_pageAddress; }

signals:
    void webViewChanged();
    void bridgeChanged();

private:
    QPointer<QQuickItem> m_webView;
    QPointer<GraphBridge> m_bridge;
    QPointer<GraphPageSchemeHandler> m_handler;
    QUrl m_pageAddress;
    bool m_awaitingPageLoad = false;
};

} // namespace quillora
