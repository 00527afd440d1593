#pragma once

#include "support/localhttpserver.h"

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <mutex>

namespace quillora::test {

// A model hub on 127.0.0.1 that speaks the real hub's shapes: the revision description
// at /api/models/<id>/revision/<rev>, HEAD and GET at /<id>/resolve/<rev>/<file> with
// X-Repo-Commit and ETag, and large files answered with a 302 to a second server (the
// content host) carrying X-Linked-Etag (their SHA-256) and X-Linked-Size.
class FakeHub {
public:
    FakeHub();

    QString endpoint() const { return hub.baseUrl(); }

    // Adds a file to the repository; `large` ones go through the content host.
    void addFile(const QString &repositoryId, const QString &name, const QByteArray &bytes, bool large);
    QString commitOf(const QString &repositoryId) const;
    QByteArray sha256Of(const QByteArray &bytes) const;
    // The ETag the hub gives a small file: its git object id.
    static QByteArray gitBlobId(const QByteArray &bytes);

    // How the content host answers a large file; rangedReply by default.
    void setContentReply(std::function<HttpResponse(const HttpRequest &, const QByteArray &content)> reply);

    int requestCount() const { return hub.requestCount() + content.requestCount(); }
    void clearRequests()
    {
        hub.clearRequests();
        content.clearRequests();
    }

    LocalHttpServer hub;
    LocalHttpServer content;

private:
    struct Repository {
        QString commit;
        QMap<QString, QByteArray> files;
        QSet<QString> large;
    };

    HttpResponse answerHub(const HttpRequest &request);
    HttpResponse answerContent(const HttpRequest &request);

    mutable std::mutex m_mutex;
    QMap<QString, Repository> m_repositories;
    std::function<HttpResponse(const HttpRequest &, const QByteArray &)> m_contentReply;
};

} // namespace quillora::test
