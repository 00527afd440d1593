#pragma once

#include "ai/providers/aiprovidererror.h"
#include "base/result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <utility>

class QNetworkAccessManager;

namespace quillora {

// The HTTPS exchange the cloud providers share: a JSON POST with a 60-second
// time-out, a status of 400 or more turned into the provider's HTTP error, and
// transport failures passed on in words that never quote the address. TLS peer checks stay
// at Qt's defaults (on).
class ProviderHttpClient {
public:
    using Headers = QList<std::pair<QByteArray, QByteArray>>;
    static constexpr std::chrono::milliseconds kDefaultTimeout{60000};

    explicit ProviderHttpClient(QNetworkAccessManager &network);

    // Sends `body` (JSON, see `serialise`) with "Content-Type: application/json" and
    // then `headers`, in order; the result is the reply body of a status below 400.
    QCoro::Task<Result<QByteArray, AIProviderError>> post(QUrl url, Headers headers, QByteArray body) const;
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
    QNetworkAccessManager &m_network;
    std::chrono::milliseconds m_timeout = kDefaultTimeout;
};

} // namespace quillora
