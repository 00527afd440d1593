/*
 * Reads what a download needs to know from the headers of one reply: commit, ETag, size and
 * address. Headers for linked files win over the plain ones, and a missing or malformed commit,
 * ETag or size fails the whole reply, so callers never get half-filled metadata.
 */
#include "hub/hubfilemetadata.h"

#include "hub/hubrepository.h"

#include <QRegularExpression>

namespace quillora {
namespace {

QString normalizedEtag(QByteArray etag)
{
    // W/"ab12" and "ab12" in quotes both become ab12.
    etag = etag.trimmed();
    if (etag.startsWith("W/"))
        etag = etag.mid(2);
    if (etag.size() >= 2 && etag.startsWith('"') && etag.endsWith('"'))
        etag = etag.mid(1, etag.size() - 2);
    return QString::fromLatin1(etag);
}

// The etag becomes a file name in the cache, so it must be a plain token.
bool isSafeEtag(const QString &etag)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,128}$"));
    return pattern.match(etag).hasMatch();
}

} // namespace

Result<HubFileMetadata, HubError> HubFileMetadata::fromReply(const QNetworkReply &reply, const QUrl &resolveUrl,
                                                             const QString &fileName)
{
    HubFileMetadata metadata;
    metadata.commit = QString::fromLatin1(reply.rawHeader("X-Repo-Commit").trimmed());
    const QByteArray linkedEtag = reply.rawHeader("X-Linked-Etag");
    metadata.linked = !linkedEtag.isEmpty();
    metadata.etag = normalizedEtag(metadata.linked ? linkedEtag : reply.rawHeader("ETag"));
    // A linked file without X-Linked-Size fails below as having no size. Content-Length is not
    // used in its place, since on a redirect it describes the redirect's own body.
    const QByteArray size = metadata.linked || reply.hasRawHeader("X-Linked-Size") ? reply.rawHeader("X-Linked-Size")
                                                                                   : reply.rawHeader("Content-Length");
    bool sizeOk = false;
    metadata.size = size.trimmed().toLongLong(&sizeOk);

    if (!HubRepository::isCommitHash(metadata.commit))
        return Failure{HubError{HubError::Kind::BadReply, QStringLiteral("no commit for “%1”").arg(fileName)}};
    if (!isSafeEtag(metadata.etag))
        return Failure{HubError{HubError::Kind::BadReply, QStringLiteral("no usable ETag for “%1”").arg(fileName)}};
    if (!sizeOk || metadata.size < 0)
        return Failure{HubError{HubError::Kind::BadReply, QStringLiteral("no size for “%1”").arg(fileName)}};

    const QByteArray location = reply.rawHeader("Location");
    // A relative Location is resolved against the URL that was asked.
    metadata.downloadUrl = location.isEmpty() ? resolveUrl : resolveUrl.resolved(QUrl::fromEncoded(location));
    return metadata;
}

} // namespace quillora
