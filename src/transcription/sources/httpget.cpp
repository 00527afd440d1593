#include "transcription/sources/httpget.h"

#include "base/httpanswer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace quillora {
namespace {

struct DeleteLater {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

} // namespace

QCoro::Task<HttpGetResult> httpGet(QNetworkAccessManager &network, QNetworkRequest request)
{
    std::unique_ptr<QNetworkReply, DeleteLater> reply(network.get(request));
    co_await reply.get();
    HttpGetResult result;
    if (!isHttpAnswer(*reply)) {
        result.networkError = networkErrorText(reply->error());
        co_return result;
    }
    result.answered = true;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    co_return result;
}

} // namespace quillora
