/*
 * Puts one graph page into a web view. loadGraph() needs the view and the bridge set first; it
 * publishes the page, ties the bridge to its address and then points the view there, after which
 * acceptsNavigation() lets that single load through.
 */
#include "graphpages/graphwebviewcoordinator.h"

#include "graphpages/graphlogging.h"
#include "graphpages/graphpage.h"
#include "graphpages/graphpagescheme.h"

#include <QQuickWebEngineProfile>

namespace quillora {

GraphWebViewCoordinator::~GraphWebViewCoordinator()
{
    // The profile owns the handler and may go first, which the QPointer then shows as null.
    if (m_handler && !m_pageAddress.isEmpty())
        m_handler->withdraw(m_pageAddress);
}

void GraphWebViewCoordinator::setWebView(QQuickItem *view)
{
    if (m_webView == view)
        return;
    m_webView = view;
    emit webViewChanged();
}

void GraphWebViewCoordinator::setBridge(GraphBridge *bridge)
{
    if (m_bridge == bridge)
        return;
    m_bridge = bridge;
    emit bridgeChanged();
}

void GraphWebViewCoordinator::loadGraph(const EntityGraph &graph)
{
    // A filled address means a page was already published, so a second call does nothing. A failed
    // build leaves it empty, and a later call may try again.
    if (!m_webView || !m_bridge || !m_pageAddress.isEmpty())
        return;
    auto *profile = qobject_cast<QQuickWebEngineProfile *>(m_webView->property("profile").value<QObject *>());
    if (!profile)
        return;
    Result<QByteArray, QString> page = buildGraphPage(graph.data());
    if (!page) {
        qCInfo(lcGraph) << "graph not drawn, it has no JSON form:" << page.error();
        return;
    }
    m_handler = GraphPageSchemeHandler::forProfile(profile);
    m_pageAddress = m_handler->publish(std::move(*page));
    // Set before the url property, because the navigation that follows is refused while this is
    // false.
    m_awaitingPageLoad = true;
    m_bridge->acceptFrom(m_pageAddress, [view = m_webView] { return view ? view->property("url").toUrl() : QUrl(); });
    m_webView->setProperty("url", m_pageAddress);
}

bool GraphWebViewCoordinator::acceptsNavigation(const QUrl &url)
{
    if (m_awaitingPageLoad && url == m_pageAddress) {
        m_awaitingPageLoad = false;
        return true;
    }
    qCInfo(lcGraph) << "graph view refused a navigation to" << url.scheme() << "address";
    return false;
}

} // namespace quillora
