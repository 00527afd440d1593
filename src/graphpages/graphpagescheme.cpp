/*
 * Serves graph pages to Qt WebEngine out of memory, and two scripts out of Qt resources, under a
 * custom URL scheme. publish() stores a page's bytes in m_pages under a fresh path,
 * requestStarted() looks that path up when the engine asks for it, and withdraw() drops it. The
 * scheme name and host are shared constants, so the addresses handed out and the requests answered
 * agree.
 */
#include "graphpages/graphpagescheme.h"

#include "graphpages/graphlogging.h"
#include "graphpages/graphpage.h"

#include <QBuffer>
#include <QFile>
#include <QQuickWebEngineProfile>
#include <QUuid>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace quillora {
namespace {

// A resource file as the reply's body, read while the job lives.
void replyWithResource(QWebEngineUrlRequestJob *job, const QString &resource, const QByteArray &contentType)
{
    // The job is the file's parent, so the file outlives this function while the engine reads it
    // and is deleted with the job, also when opening fails.
    auto *file = new QFile(resource, job);
    if (!file->open(QIODevice::ReadOnly)) {
        qCInfo(lcGraph) << "graph page resource missing:" << resource;
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    job->reply(contentType, file);
}

} // namespace

void registerGraphPageScheme()
{
    QWebEngineUrlScheme scheme(GraphPageSchemeHandler::kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme
                    | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

GraphPageSchemeHandler *GraphPageSchemeHandler::forProfile(QQuickWebEngineProfile *profile)
{
    // The handler made below is a direct child of the profile, so later calls find it here. That
    // keeps one handler, and so one set of published pages, per profile.
    if (auto *installed = profile->findChild<GraphPageSchemeHandler *>(QString(), Qt::FindDirectChildrenOnly))
        return installed;
    auto *handler = new GraphPageSchemeHandler(profile);
    profile->installUrlSchemeHandler(kScheme, handler);
    return handler;
}

QUrl GraphPageSchemeHandler::publish(QByteArray page)
{
    // The leading slash makes the key equal to what QUrl::path() returns for the finished address,
    // which is what withdraw() and requestStarted() look up.
    const QString path = QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_pages.insert(path, std::move(page));
    QUrl address;
    address.setScheme(QString::fromLatin1(kScheme));
    address.setHost(QString::fromLatin1(kHost));
    address.setPath(path);
    return address;
}

// An address that is not stored, or was already withdrawn, is ignored.
void GraphPageSchemeHandler::withdraw(const QUrl &address) { m_pages.remove(address.path()); }

void GraphPageSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QUrl url = job->requestUrl();
    const QString path = url.path();
    if (url.host() != QLatin1String(kHost)) {
        qCInfo(lcGraph) << "graph scheme request for another host refused";
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    } else if (path == QLatin1String(kGraphPageD3Path)) {
        replyWithResource(job, QStringLiteral(":/graphpages/d3.v7.min.js"), "text/javascript");
    } else if (path == QLatin1String(kGraphPageChannelPath)) {
        replyWithResource(job, QStringLiteral(":/qtwebchannel/qwebchannel.js"), "text/javascript");
    } else if (const auto page = m_pages.constFind(path); page != m_pages.constEnd()) {
        // The buffer shares the page's bytes through QByteArray's implicit sharing, so a
        // withdrawal during the reply leaves the body intact. The entry stays in m_pages, so the
        // same address can be served again.
        auto *body = new QBuffer(job);
        body->setData(*page);
        body->open(QIODevice::ReadOnly);
        job->reply("text/html", body);
    } else {
        qCInfo(lcGraph) << "graph scheme request for an unknown path:" << path;
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    }
}

} // namespace quillora
