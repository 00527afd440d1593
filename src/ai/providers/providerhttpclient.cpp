#include "ai/providers/providerhttpclient.h"

#include "base/httpanswer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QStringDecoder>

#include <QCoro/QCoroNetworkReply>

#include <nlohmann/json.hpp>

#include <memory>

namespace quillora {

namespace {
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

QString utf8OrUnknown(const QByteArray &body)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(body);
    return decoder.hasError() ? QStringLiteral("Unknown error") : text;
}
} // namespace

ProviderHttpClient::ProviderHttpClient(QNetworkAccessManager &network) : m_network(network) {}

QByteArray ProviderHttpClient::serialise(nlohmann::json body)
{
    const std::string payload = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    body = nullptr;
    return QByteArray(payload.data(), qsizetype(payload.size()));
}

QCoro::Task<Result<QByteArray, AIProviderError>> ProviderHttpClient::post(QUrl url, Headers headers,
                                                                           QByteArray body) const
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    request.setTransferTimeout(int(m_timeout.count()));
    // A redirect to another host would carry the API key along with it.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);

    std::unique_ptr<QNetworkReply, DeleteLater> reply(m_network.post(request, body));
    co_await reply.get();

    if (!isHttpAnswer(*reply))
        co_return Failure{AIProviderError::network(unreachableText(reply->error()))};
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray replyBody = reply->readAll();
    if (status >= 400)
        co_return Failure{AIProviderError::httpError(status, utf8OrUnknown(replyBody))};
    co_return replyBody;
}

QString ProviderHttpClient::baseUrl(const QString &settingsKey, const QString &publicDefault)
{
    QString base = QSettings().value(settingsKey, publicDefault).toString();
    while (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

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
