#include "transcription/sources/httpget.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace quillora {
namespace {

struct DeleteLater {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

// Qt reports 4xx and 5xx answers as errors too; those are answers, not network failures.
bool isHttpStatusError(QNetworkReply::NetworkError error)
{
    return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
           (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

} // namespace

QCoro::Task<HttpGetResult> httpGet(QNetworkAccessManager &network, QNetworkRequest request)
{
    std::unique_ptr<QNetworkReply, DeleteLater> reply(network.get(request));
    co_await reply.get();
    HttpGetResult result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    if (!status.isValid() || (error != QNetworkReply::NoError && !isHttpStatusError(error))) {
        result.networkError = reply->errorString();
        co_return result;
    }
    result.answered = true;
    result.status = status.toInt();
    result.body = reply->readAll();
    co_return result;
}

} // namespace quillora
