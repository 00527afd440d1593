/*
 * Drives one web view by name-based calls to its loadHtml and runJavaScript methods. The view has
 * to be set before loadPage or setVolume, which do nothing without it. Loading opens the way for a
 * single data navigation, and the last volume is kept so that it can be run again once the player
 * is ready.
 */
#include "player/webplayer/webplayercoordinator.h"

#include "player/webplayer/webplayerpage.h"

#include <QMetaObject>
#include <QQuickItemGrabResult>

#include <cmath>

namespace quillora {

void WebPlayerCoordinator::setWebView(QQuickItem *view)
{
    if (m_webView == view)
        return;
    m_webView = view;
    emit webViewChanged();
}

QWebEngineScript WebPlayerCoordinator::bridgeScript() const
{
    QWebEngineScript script;
    script.setName(QStringLiteral("quillora-player-bridge"));
    script.setSourceCode(webPlayerBridgeScript());
    // Injected at document creation so that the message listener is in place before the page's own
    // scripts post anything.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(kChannelWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

void WebPlayerCoordinator::loadPage(const QString &videoId)
{
    if (!m_webView)
        return;
    // Set before loadHtml, because the navigation that call starts is accepted only while this
    // flag is true.
    m_awaitingPageLoad = true;
    QMetaObject::invokeMethod(m_webView, "loadHtml", Q_ARG(QString, webPlayerPage(videoId, webPlayerAddresses())),
                              Q_ARG(QUrl, webPlayerBaseUrl()));
}

bool WebPlayerCoordinator::acceptsMainFrameNavigation(const QUrl &url)
{
    // An HTML string arrives as a data address; once it is in, nothing replaces it.
    if (!m_awaitingPageLoad || url.scheme() != QLatin1String("data"))
        return false;
    m_awaitingPageLoad = false;
    return true;
}

void WebPlayerCoordinator::playerBecameReady()
{
    // A volume set before the player existed had no effect, as its script checks for player first,
    // so it is run again here.
    if (m_volumeScript)
        runScript(*m_volumeScript);
}

void WebPlayerCoordinator::runScript(const QString &script)
{
    if (m_webView)
        QMetaObject::invokeMethod(m_webView, "runJavaScript", Q_ARG(QString, script));
}

QString WebPlayerCoordinator::volumeScript(float volume)
{
    // For example, 0.5 gives 50 and 0.555 gives 55.
    const int percent = int(std::trunc(volume * 100));
    return QStringLiteral("if(player && player.setVolume) player.setVolume(%1)").arg(percent);
}

void WebPlayerCoordinator::setVolume(float volume)
{
    if (!m_webView)
        return;
    // Kept for the player, which exists only once the page has loaded the service's script.
    m_volumeScript = volumeScript(volume);
    runScript(*m_volumeScript);
}

void WebPlayerCoordinator::captureSnapshot(std::function<void(QImage)> done)
{
    const auto giveNothing = [this, done] {
        // Queued so that done runs after captureSnapshot has returned, as it does when a grab
        // succeeds.
        QMetaObject::invokeMethod(this, [done] { done(QImage()); }, Qt::QueuedConnection);
    };
    if (!m_webView) {
        giveNothing();
        return;
    }
    const QSharedPointer<QQuickItemGrabResult> grab = m_webView->grabToImage();
    // Qt returns a null result when the grab cannot be started, for instance for an item without a
    // window.
    if (!grab) {
        giveNothing();
        return;
    }
    // The connection keeps the result alive until it is ready, then lets it go.
    connect(
        grab.data(), &QQuickItemGrabResult::ready, this, [grab, done] { done(grab->image()); },
        Qt::SingleShotConnection);
}

} // namespace quillora
