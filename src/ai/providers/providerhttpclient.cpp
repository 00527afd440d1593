/*
 * Sends one HTTP request to a provider as a coroutine and returns its status, retry hints and
 * body. post and get both go through send, which passes a successful body to the caller's callback
 * piece by piece when there is one, and collects an error body itself. An HTTP error status still
 * comes back as a ProviderReply; a Failure means the request was cancelled or brought no HTTP
 * answer. Nothing is retried here: the reply only carries what the server said about retrying.
 */
#include "ai/providers/providerhttpclient.h"

#include "base/httpanswer.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>

#include <QCoro/QCoroNetworkReply>

#include <nlohmann/json.hpp>

#include <memory>

namespace quillora {

namespace {
// The coroutine resumes from a signal of the reply, and deleting an object while it is still
// emitting is not allowed, so deletion is left to the event loop. As a unique_ptr deleter it
// covers the early returns too.
struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

// A provider's fixed host that cannot be found, or no network at all: the computer is
// almost always offline.
QString unreachableText(QNetworkReply::NetworkError error)
{
    const QString text = networkErrorText(error);
    switch (error) {
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return text + QStringLiteral(" Your computer seems to be offline.");
    default:
        return text;
    }
}

// What a server that sends no reason phrase means by the statuses providers answer with.
QByteArray standardReasonPhrase(int status)
{
    switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 529: return "Overloaded";
    default: return {};
    }
}

// Goes from the finest header to the coarsest: milliseconds, then seconds, then a date. A
// "retry-after" of "1.5" gives 1500 ms. A date gives the time left by this computer's clock, which
// is negative once the date has passed.
std::optional<std::chrono::milliseconds> retryAfterOf(const QNetworkReply &reply)
{
    bool ok = false;
    const double milliseconds = reply.rawHeader("retry-after-ms").toDouble(&ok);
    if (ok)
        return std::chrono::milliseconds(qint64(milliseconds));
    const QByteArray retryAfter = reply.rawHeader("retry-after").trimmed();
    if (retryAfter.isEmpty())
        return std::nullopt;
    const double seconds = retryAfter.toDouble(&ok);
    if (ok)
        return std::chrono::milliseconds(qint64(seconds * 1000));
    const QDateTime when = QDateTime::fromString(QString::fromLatin1(retryAfter), Qt::RFC2822Date);
    if (!when.isValid())
        return std::nullopt;
    return std::chrono::milliseconds(QDateTime::currentDateTimeUtc().msecsTo(when));
}

// Anything but the two exact words, a missing header included, leaves the choice to the caller.
std::optional<bool> shouldRetryOf(const QNetworkReply &reply)
{
    const QByteArray value = reply.rawHeader("x-should-retry").trimmed();
    if (value == "true")
        return true;
    if (value == "false")
        return false;
    return std::nullopt;
}
} // namespace

ProviderHttpClient::ProviderHttpClient(QNetworkAccessManager &network) : m_network(network) {}

QByteArray ProviderHttpClient::serialise(nlohmann::json body)
{
    // Text that is not valid UTF-8 gets replacement characters; the default handler would throw
    // instead.
    const std::string payload = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // Frees the JSON tree before the text is copied once more, so a large picture is not held
    // three times at once.
    body = nullptr;
    return QByteArray(payload.data(), qsizetype(payload.size()));
}

QCoro::Task<Result<ProviderReply, AIProviderError>> ProviderHttpClient::post(QUrl url, Headers headers,
                                                                             QByteArray body, Sending sending) const
{
    // Named before it is awaited for the compiler reason noted in LocalModelProvider::generate.
    QCoro::Task<Result<ProviderReply, AIProviderError>> posting =
        send("POST", std::move(url), std::move(headers), std::move(body), std::move(sending));
    co_return co_await std::move(posting);
}

QCoro::Task<Result<ProviderReply, AIProviderError>> ProviderHttpClient::get(QUrl url, Headers headers) const
{
    QCoro::Task<Result<ProviderReply, AIProviderError>> getting =
        send("GET", std::move(url), std::move(headers), {}, {});
    co_return co_await std::move(getting);
}

QCoro::Task<Result<ProviderReply, AIProviderError>> ProviderHttpClient::send(QByteArray method, QUrl url,
                                                                             Headers headers, QByteArray body,
                                                                             Sending sending) const
{
    // Both refer to this coroutine's own `sending`, which lives in its frame across the wait
    // below.
    const BodyPiece &onPiece = sending.onPiece;
    const QPointer<RequestCancellation> &cancellation = sending.cancellation;
    // The connection made further down hears only later cancellations, so an earlier one has to be
    // caught here, before anything is sent.
    if (cancellation && cancellation->isCancelled())
        co_return Failure{AIProviderError::cancelled()};
    QNetworkRequest request(url);
    if (method == "POST")
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    // Qt's transfer time-out counts from the last byte that arrived, so a stream may
    // run as long as it keeps sending.
    request.setTransferTimeout(int(sending.timeout.value_or(m_timeout).count()));
    // A redirect to another host would carry the API key along with it.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);

    std::unique_ptr<QNetworkReply, DeleteLater> reply(method == "POST" ? m_network.post(request, body)
                                                                        : m_network.get(request));
    // Qt keeps its own reference to the bytes while it sends them, so this frame need not hold a
    // large body until the answer ends.
    body.clear();
    QMetaObject::Connection cancelling;
    // Aborting finishes the reply, which wakes the wait below. The reply is the receiver, so the
    // connection cannot outlive it.
    if (cancellation)
        cancelling = QObject::connect(cancellation.data(), &RequestCancellation::cancelled, reply.get(),
                                      &QNetworkReply::abort);
    QByteArray errorBody;
    if (onPiece) {
        QObject::connect(reply.get(), &QIODevice::readyRead, reply.get(), [raw = reply.get(), &onPiece, &errorBody] {
            // The headers have arrived before any body byte, so the status already tells an
            // error's body from a stream and keeps it away from the callback.
            const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QByteArray piece = raw->readAll();
            if (status >= 400)
                errorBody += piece;
            else
                onPiece(piece);
        });
    }
    co_await reply.get();
    // Does nothing when no cancellation was given.
    QObject::disconnect(cancelling);
    // The pieces read from here on go nowhere but this frame.
    QObject::disconnect(reply.get(), &QIODevice::readyRead, nullptr, nullptr);

    // Asked before the reply's own error, because an aborted reply would otherwise be reported as
    // a network failure.
    if (cancellation && cancellation->isCancelled())
        co_return Failure{AIProviderError::cancelled()};
    if (!isHttpAnswer(*reply))
        co_return Failure{AIProviderError::network(unreachableText(reply->error()))};
    ProviderReply answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray().trimmed();
    // HTTP/2 sends no reason phrases; a status missing from the table leaves this empty.
    if (answer.reasonPhrase.isEmpty())
        answer.reasonPhrase = standardReasonPhrase(answer.status);
    answer.retryAfter = retryAfterOf(*reply);
    answer.shouldRetry = shouldRetryOf(*reply);
    // Without a callback this is the whole body; with one, it is only what arrived after the last
    // piece was read. On success that tail goes to the callback and `body` stays empty.
    const QByteArray rest = reply->readAll();
    if (!onPiece || answer.status >= 400) {
        answer.body = errorBody + rest;
    } else {
        if (!rest.isEmpty())
            onPiece(rest);
    }
    co_return answer;
}

// The default applies only when the setting is absent. Trailing slashes go, so "/proxy//" becomes
// "/proxy" and callers can append paths that start with a slash.
QString ProviderHttpClient::baseUrl(const QString &settingsKey, const QString &publicDefault)
{
    QString base = QSettings().value(settingsKey, publicDefault).toString();
    while (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

// A line break in a key would end its header line and start another, so control characters are
// refused along with the Unicode line and paragraph separators: a key with "\n" fails since 0x0a
// is below 0x20. A tab fails too, while an empty key passes.
bool ProviderHttpClient::isHeaderSafe(const QString &key)
{
    for (QChar character : key) {
        const char16_t unit = character.unicode();
        if (unit < 0x20 || unit == 0x7f || character.category() == QChar::Separator_Line ||
            character.category() == QChar::Separator_Paragraph)
            return false;
    }
    return true;
}

} // namespace quillora
