#pragma once

#include "player/webplayer/youtubeplayercoordinator.h"

#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QWebEngineScript>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quillora {

// The coordinator of one web player view: it loads the player page into the view's
// web engine, decides which main-frame loads the view takes, and runs the model's
// scripts there. It lives and dies with its view (a new video id makes a new one);
// it holds the web view weakly. GUI thread.
class WebPlayerCoordinator : public YouTubePlayerCoordinator {
    Q_OBJECT
    QML_ELEMENT
    // The view's WebEngineView; set once by the view.
    Q_PROPERTY(QQuickItem *webView READ webView WRITE setWebView NOTIFY webViewChanged)

public:
    using YouTubePlayerCoordinator::YouTubePlayerCoordinator;

    QQuickItem *webView() const { return m_webView.data(); }
    void setWebView(QQuickItem *view);

    // The bridge script, for the view's user scripts: main frame only, in the
    // channel's own world.
    Q_INVOKABLE QWebEngineScript bridgeScript() const;
    static constexpr QWebEngineScript::ScriptWorldId kChannelWorld = QWebEngineScript::UserWorld;
    // Loads the player page for `videoId`; the next main-frame load is taken as its own.
    Q_INVOKABLE void loadPage(const QString &videoId);
    // Whether a main-frame navigation to `url` may go ahead: only the load of the page.
    Q_INVOKABLE bool acceptsMainFrameNavigation(const QUrl &url);
    // The page's player is ready: it takes the last volume it was given.
    Q_INVOKABLE void playerBecameReady();

    bool hasWebView() const override { return !m_webView.isNull(); }
    void runScript(const QString &script) override;
    void setVolume(float volume) override;
    void captureSnapshot(std::function<void(QImage)> done) override;

    // The volume script for `volume` from 0 to 1: a whole percentage, truncated.
    static QString volumeScript(float volume);

signals:
    void webViewChanged();

private:
    QPointer<QQuickItem> m_webView;
    bool m_awaitingPageLoad = false;
    std::optional<QString> m_volumeScript;
};

} // namespace quillora
