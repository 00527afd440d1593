#pragma once

#include "ai/providers/aiprovidererror.h"
#include "ai/providers/requestcancellation.h"
#include "base/result.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

class QNetworkAccessManager;

namespace quillora {

// An HTTP answer of a provider's service, whatever its status.
struct ProviderReply {
    int status = 0;
    QByteArray reasonPhrase;
    // The whole body; for a streamed request only when the status is 400 or more,
    // since a stream's body goes to its reader as it arrives.
    QByteArray body;
    // How long the service asks the client to wait before it asks again
    // ("retry-after-ms", else "retry-after" in seconds or as a date).
    std::optional<std::chrono::milliseconds> retryAfter;
    // "x-should-retry": the service's own word on whether to ask again.
    std::optional<bool> shouldRetry;
};

// The HTTPS exchange the cloud providers share: a request whose time-out measures
// silence (so a streamed answer may take as long as it streams), and transport
// failures passed on in words that never quote the address. TLS peer checks stay at
// Qt's defaults (on); a redirect never leaves the origin, which would carry the key.
class ProviderHttpClient {
public:
    using Headers = QList<std::pair<QByteArray, QByteArray>>;
    // Called with each piece of a streamed body of a status below 400, as it arrives.
    using BodyPiece = std::function<void(QByteArrayView)>;
    static constexpr std::chrono::milliseconds kDefaultTimeout{60000};

    explicit ProviderHttpClient(QNetworkAccessManager &network);

    // How one request is sent beyond its address, headers and body.
    struct Sending {
        // The body of a successful answer goes here as it arrives instead of into the reply.
        BodyPiece onPiece;
        // A cancelled request is aborted and fails with `AIProviderError::cancelled`.
        QPointer<RequestCancellation> cancellation;
        // The silence allowed, when not `timeout()`.
        std::optional<std::chrono::milliseconds> timeout;
    };

    // POSTs `body` (JSON, see `serialise`) with "Content-Type: application/json" and
    // then `headers`, in order.
    QCoro::Task<Result<ProviderReply, AIProviderError>> post(QUrl url, Headers headers, QByteArray body,
                                                              Sending sending = {}) const;
    QCoro::Task<Result<ProviderReply, AIProviderError>> get(QUrl url, Headers headers) const;
    // `body` as compact JSON; `body` is let go once written, so a large one is held
    // at most twice.
    static QByteArray serialise(nlohmann::json body);

    // How long a request may sit with nothing arriving before it fails.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    std::chrono::milliseconds timeout() const { return m_timeout; }

    // The base address stored under `settingsKey` (no trailing slash), else `publicDefault`.
    static QString baseUrl(const QString &settingsKey, const QString &publicDefault);
    // Whether `key` can stand in a header value: no line breaks or other control characters.
    static bool isHeaderSafe(const QString &key);

private:
    QCoro::Task<Result<ProviderReply, AIProviderError>> send(QByteArray method, QUrl url, Headers headers,
                                                              QByteArray body, Sending sending) const;

    QNetworkAccessManager &m_network;
    std::chrono::milliseconds m_timeout = kDefaultTimeout;
};

} // namespace quillora
