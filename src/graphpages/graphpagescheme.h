#pragma once

#include <QByteArray>
#include <QHash>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

class QQuickWebEngineProfile;

namespace quillora {

// The graph pages' own scheme, "quillora-graph", with a host, secure, local and
// open to CORS (so the d3 script's integrity check runs on the same origin).
// A scheme has to be known before the application object exists, so the
// application's main and every test binary that shows a graph call this first.
void registerGraphPageScheme();

// Answers "quillora-graph://graph/…" for one web-engine profile: the d3 build at
// "/d3.v7.min.js", Qt's "/qwebchannel.js", and each published page at a path of its
// own; anything else fails as not found. Pages are served rather than loaded as
// strings because a string goes through a data address, which the engine caps at
// 2 MB, and a large library's graph page is larger. GUI thread; owned by the
// profile it serves.
class GraphPageSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT

public:
    static constexpr char kScheme[] = "quillora-graph";
    static constexpr char kHost[] = "graph";

    // The profile's handler, installed on first use.
    static GraphPageSchemeHandler *forProfile(QQuickWebEngineProfile *profile);

    // Serves `page` at a new, unguessable address until it is withdrawn.
    QUrl publish(QByteArray page);
    void withdraw(const QUrl &address);

    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    explicit GraphPageSchemeHandler(QObject *parent) : QWebEngineUrlSchemeHandler(parent) {}

    // Page bytes by path.
    QHash<QString, QByteArray> m_pages;
};

} // namespace quillora
