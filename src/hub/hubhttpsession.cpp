/*
 * Makes the blocking HTTP requests behind a fetch: a HEAD for a file's metadata, a GET held in
 * memory for the revision's description, and a resumable GET into a part file. Each follows the
 * same path: requestFor() builds the request, waitFor() runs an event loop until the reply ends or
 * the caller cancels, and then the status decides between a redirect, an error and a result. Qt's
 * own redirect handling is off, so each method loops over the hops itself and passes every
 * redirect through redirectTarget(). The methods share one network manager and the cancel
 * callback.
 */
#include "hub/hubhttpsession.h"

#include "hub/hublogging.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <optional>

namespace quillora {
namespace {

// Hops count from 0, so five redirects are followed and the sixth is an error.
constexpr int maxRedirects = 5;
constexpr int transferTimeoutMs = 60'000; // no byte for this long counts as a lost connection
// The longest a cancel request normally waits before it is noticed.
constexpr int cancelPollMs = 100;
constexpr qint64 kMaxDescriptionBytes = 32 * 1024 * 1024;

int statusOf(const QNetworkReply *reply)
{
    // Gives 0 when no HTTP answer arrived, which is neither a redirect nor an error status, so
    // replyError() goes on to the network error.
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port() == b.port();
}

HubError diskError(const QFile &file)
{
    return HubError::disk(QFileInfo(file.fileName()).fileName(), file.errorString());
}

} // namespace

HubHttpSession::HubHttpSession(ShouldCancel shouldCancel)
    : m_shouldCancel(std::move(shouldCancel)), m_manager(std::make_unique<QNetworkAccessManager>())
{
}

HubHttpSession::~HubHttpSession() = default;

QNetworkRequest HubHttpSession::requestFor(const QUrl &url) const
{
    QNetworkRequest request(url);
    // The loops below need to see each redirect reply, both to check its target and because the
    // hub puts a file's metadata in its headers.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Sizes and byte ranges refer to the stored bytes, so nothing may be compressed in transit.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setRawHeader("User-Agent", "Quillora");
    request.setTransferTimeout(transferTimeoutMs);
    return request;
}

// False means the caller cancelled. True means only that the reply has ended, perhaps with an
// error, so callers still have to look at its status.
bool HubHttpSession::waitFor(QNetworkReply *reply)
{
    bool cancelled = false;
    // A reply that has already finished will not emit the signal again, and the loop would never
    // quit.
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer poll;
        if (m_shouldCancel) {
            QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
                if (!cancelled && m_shouldCancel()) {
                    cancelled = true;
                    // abort() makes the reply emit finished(), which ends the loop.
                    reply->abort();
                }
            });
            poll.start(cancelPollMs);
        }
        loop.exec();
    }
    // Asked once more, to catch a cancel made after the last poll; a reply that did finish is then
    // still reported as cancelled.
    return !cancelled && !(m_shouldCancel && m_shouldCancel());
}

Result<void, HubError> HubHttpSession::replyError(QNetworkReply *reply, const QString &what) const
{
    const int status = statusOf(reply);
    // Tested before error(), because Qt also sets an error for a 404 and the like, and those would
    // otherwise be reported as an unreachable hub.
    if (status >= 400) {
        QString detail = QStringLiteral("HTTP %1 for “%2”").arg(status).arg(what);
        if (const QByteArray message = reply->rawHeader("X-Error-Message"); !message.isEmpty())
            detail += QStringLiteral(": ") + QString::fromUtf8(message);
        return Failure{HubError{HubError::Kind::Http, detail}};
    }
    if (reply->error() != QNetworkReply::NoError)
        return Failure{HubError{HubError::Kind::Network, reply->errorString()}};
    return {};
}

Result<QUrl, HubError> HubHttpSession::redirectTarget(QNetworkReply *reply, const QUrl &from, const QString &what,
                                                      bool relativeOnly, int hop) const
{
    const QUrl location = QUrl::fromEncoded(reply->rawHeader("Location"));
    if (location.isEmpty())
        return Failure{HubError{HubError::Kind::BadReply, QStringLiteral("a redirect without a target for “%1”").arg(what)}};
    if (hop >= maxRedirects)
        return Failure{HubError{HubError::Kind::Http, QStringLiteral("too many redirects for “%1”").arg(what)}};
    if (relativeOnly && !location.isRelative())
        return QUrl();
    const QUrl target = from.resolved(location);
    if (from.scheme() == QLatin1String("https") && target.scheme() != QLatin1String("https"))
        return Failure{HubError{HubError::Kind::Http, QStringLiteral("an unencrypted redirect for “%1”").arg(what)}};
    // Only the hub's own scheme (https, or http for a local test endpoint): never file: or the like.
    if (target.scheme() != from.scheme())
        return Failure{HubError{HubError::Kind::BadReply, QStringLiteral("a redirect to “%1”").arg(target.toString())}};
    return target;
}

// A relative redirect within the same origin means the file has another address on the hub, so the
// question is asked again there. Any other redirect is itself the answer: its headers describe the
// file and its Location says where the bytes are.
Result<HubFileMetadata, HubError> HubHttpSession::fileMetadata(const QUrl &resolveUrl, const QString &fileName)
{
    QUrl url = resolveUrl;
    for (int hop = 0;; ++hop) {
        std::unique_ptr<QNetworkReply> reply(m_manager->head(requestFor(url)));
        if (!waitFor(reply.get()))
            return Failure{HubError{HubError::Kind::Cancelled, fileName}};
        if (isRedirect(statusOf(reply.get()))) {
            // The target becomes the download address, so it meets every redirect rule.
            const bool relative = QUrl::fromEncoded(reply->rawHeader("Location")).isRelative();
            Result<QUrl, HubError> target = redirectTarget(reply.get(), url, fileName, false, hop);
            if (!target)
                return Failure{target.error()};
            // Both tests are needed: "//other/path" counts as relative, yet it leads to another
            // host.
            if (relative && sameOrigin(*target, url)) {
                url = *target; // a renamed repository answers at its new name
                continue;
            }
        } else if (Result<void, HubError> failed = replyError(reply.get(), fileName); !failed) {
            return Failure{failed.error()};
        }
        Result<HubFileMetadata, HubError> metadata = HubFileMetadata::fromReply(*reply, url, fileName);
        // Only a linked file carries a SHA-256 to check it by, wherever it comes from;
        // any other file is fetched from the hub itself.
        if (metadata && !metadata->linked && !sameOrigin(metadata->downloadUrl, url))
            return Failure{HubError{HubError::Kind::BadReply,
                                    QStringLiteral("a redirect to another host for “%1”").arg(fileName)}};
        return metadata;
    }
}

Result<QByteArray, HubError> HubHttpSession::fetch(const QUrl &startUrl, const QString &what)
{
    QUrl url = startUrl;
    for (int hop = 0;; ++hop) {
        std::unique_ptr<QNetworkReply> reply(m_manager->get(requestFor(url)));
        // A repository description is a few kilobytes; a host that sends without end
        // is cut off rather than held in memory.
        bool tooLarge = false;
        QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                         [&tooLarge, pending = reply.get()](qint64 received, qint64 total) {
                             // `total` is -1 while the length is unknown, so such a reply is
                             // judged by what has arrived; an announced length over the limit
                             // stops it early.
                             if (received > kMaxDescriptionBytes || total > kMaxDescriptionBytes) {
                                 tooLarge = true;
                                 pending->abort();
                             }
                         });
        if (!waitFor(reply.get()))
            return Failure{HubError{HubError::Kind::Cancelled, what}};
        // Checked before the status, since the abort leaves a network error on the reply that
        // would hide the real reason.
        if (tooLarge)
            return Failure{HubError{HubError::Kind::BadReply,
                                    QStringLiteral("an answer over 32 MiB for “%1”").arg(what)}};
        if (isRedirect(statusOf(reply.get()))) {
            Result<QUrl, HubError> target = redirectTarget(reply.get(), url, what, false, hop);
            if (!target)
                return Failure{target.error()};
            url = *target;
            continue;
        }
        if (Result<void, HubError> failed = replyError(reply.get(), what); !failed)
            return Failure{failed.error()};
        return reply->readAll();
    }
}

// Fills the part file up to expectedSize, continuing from the bytes already there. A lost
// connection or a cancel keeps the part for the next attempt; a wrong range, too many bytes or a
// failed write deletes it. Success means the size is right, and comparing the digest is left to
// the caller.
Result<void, HubError> HubHttpSession::download(const QUrl &startUrl, const QString &partPath, qint64 expectedSize,
                                                const QString &fileName, const BytesWritten &bytesWritten)
{
    QFile part(partPath);
    qint64 have = part.exists() ? part.size() : 0;
    // A part longer than the file cannot be a beginning of it, so it starts over.
    if (have > expectedSize) {
        part.remove();
        have = 0;
    }
    // Unbuffered, so a full disk fails the write that meets it rather than a later flush.
    if (!part.open(QIODevice::ReadWrite | QIODevice::Unbuffered) || (have > 0 && !part.seek(have)))
        return Failure{diskError(part)};
    // An earlier attempt got all the bytes but did not install them, or the file has no bytes and
    // opening it has just created it. Neither needs a request.
    if (have == expectedSize)
        return {};
    if (have > 0)
        qCInfo(lcHub).noquote() << "resuming" << fileName << "at" << have << "of" << expectedSize << "bytes";
    else
        qCDebug(lcHub).noquote() << "downloading" << fileName << "of" << expectedSize << "bytes";
    if (bytesWritten)
        bytesWritten(have);
    // For errors after which the part must not be resumed. The error is built before the call,
    // while the file is still open and has its error text.
    const auto dropPart = [&](HubError error) -> Result<void, HubError> {
        part.close();
        QFile::remove(partPath);
        return Failure{std::move(error)};
    };

    QUrl url = startUrl;
    bool rangeRefused = false;
    for (int hop = 0;; ++hop) {
        QNetworkRequest request = requestFor(url);
        // With 1000 bytes on disk this asks for "bytes=1000-", everything from the 1001st byte on.
        if (have > 0)
            request.setRawHeader("Range", "bytes=" + QByteArray::number(have) + '-');
        std::unique_ptr<QNetworkReply> reply(m_manager->get(request));

        // Declared inside the loop, so each hop decides anew. It stays false for redirects and
        // error pages, whose bodies are read and thrown away instead of landing in the part.
        std::optional<bool> writing; // decided from the status of the first bytes
        std::optional<HubError> failure;
        const auto takeBytes = [&] {
            if (!writing) {
                const int status = statusOf(reply.get());
                writing = status == 200 || status == 206;
                // The range must begin where the part ends: with 1000 bytes on disk "bytes
                // 1000-1999/2000" fits, while any other start would leave a gap or an overlap in
                // the file.
                if (status == 206 && !reply->rawHeader("Content-Range").startsWith("bytes " + QByteArray::number(have) + '-')) {
                    failure = HubError{HubError::Kind::BadReply, QStringLiteral("a wrong byte range for “%1”").arg(fileName)};
                    writing = false;
                    reply->abort();
                } else if (status == 200 && have > 0) {
                    // The host ignored the Range header: the whole file is coming again.
                    qCInfo(lcHub).noquote() << "the host sends" << fileName << "whole instead of resuming it";
                    if (!part.resize(0) || !part.seek(0)) {
                        failure = diskError(part);
                        reply->abort();
                    }
                    have = 0;
                }
            }
            const QByteArray bytes = reply->readAll();
            if (!*writing || failure || bytes.isEmpty())
                return;
            // Stopped as soon as it goes past the announced size, before it reaches the disk.
            if (bytes.size() > expectedSize - have) {
                // In each of these branches `failure` is set before abort(), so a call of
                // takeBytes() that follows from it writes nothing more.
                failure = HubError{HubError::Kind::BadReply,
                                   QStringLiteral("more bytes than announced for “%1”").arg(fileName)};
                reply->abort();
                return;
            }
            // A short write counts as a failure too, because `have` must match the length of the
            // part.
            if (part.write(bytes) != bytes.size()) {
                failure = diskError(part);
                reply->abort();
                return;
            }
            have += bytes.size();
            if (bytesWritten)
                bytesWritten(have);
        };
        QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), takeBytes);
        const bool finished = waitFor(reply.get());
        // Takes what is still buffered when the loop ends, including the case where the reply had
        // finished before waitFor() was called and no loop ran.
        if (finished && !failure && reply->bytesAvailable() > 0)
            takeBytes();
        // Looked at before cancellation, so a bad part is deleted even if the caller cancelled at
        // the same moment.
        if (failure)
            return dropPart(*failure);
        if (!finished)
            return Failure{HubError{HubError::Kind::Cancelled, fileName}};

        const int status = statusOf(reply.get());
        if (isRedirect(status)) {
            Result<QUrl, HubError> target = redirectTarget(reply.get(), url, fileName, false, hop);
            if (!target)
                return Failure{target.error()};
            // `have` stays as it is, so the next host is asked for the same range.
            url = *target;
            continue;
        }
        if (status == 416 && have > 0 && !rangeRefused) {
            // The part no longer matches the file on the host; fetch it whole once.
            qCInfo(lcHub).noquote() << "the host refused to resume" << fileName << "and it is fetched whole";
            // Allows this retry once. The new request has no Range header, so a second 416 falls
            // through to replyError() and ends the download.
            rangeRefused = true;
            if (!part.resize(0) || !part.seek(0))
                return dropPart(diskError(part));
            have = 0;
            continue;
        }
        if (Result<void, HubError> failed = replyError(reply.get(), fileName); !failed) {
            // The host had answered with success and there are bytes on disk, so the connection
            // broke during the transfer. That is reported as an unfinished file and not as a hub
            // that cannot be reached.
            if (failed.error().kind == HubError::Kind::Network && have > 0 && statusOf(reply.get()) / 100 == 2)
                return Failure{HubError{HubError::Kind::Incomplete, fileName}};
            return Failure{failed.error()};
        }
        if (have > expectedSize)
            return dropPart(HubError{HubError::Kind::BadReply,
                                     QStringLiteral("more bytes than announced for “%1”").arg(fileName)});
        // The reply ended without an error but too early; the part stays and the next attempt asks
        // for the rest.
        if (have < expectedSize)
            return Failure{HubError{HubError::Kind::Incomplete, fileName}};
        return {};
    }
}

} // namespace quillora
