/*
 * Runs one GET as a coroutine and sorts the outcome into a stopped request, a network error or an
 * HTTP answer. While it is suspended, signal handlers enforce the limits by marking the shared
 * result and aborting the reply.
 */
#include "transcription/sources/httpget.h"

#include "base/httpanswer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace quillora {
namespace {

// Deletion waits for the event loop, because the coroutine may resume inside one of the reply's
// own signals.
struct DeleteLater {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

} // namespace

QCoro::Task<HttpGetResult> httpGet(QNetworkAccessManager &network, QNetworkRequest request, HttpGetLimits limits)
{
    // Under this policy Qt follows a redirect only after redirectAllowed() is emitted.
    if (limits.allowRedirect)
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    std::unique_ptr<QNetworkReply, DeleteLater> reply(network.get(request));
    HttpGetResult result;
    QNetworkReply *pending = reply.get();
    if (limits.allowRedirect) {
        QObject::connect(pending, &QNetworkReply::redirected, pending, [&result, &limits, pending](const QUrl &target) {
            if (limits.allowRedirect(pending->url().resolved(target))) {
                emit pending->redirectAllowed();
            } else {
                // Set before abort(), which finishes the reply and may resume the coroutine at
                // once.
                result.redirectRefused = true;
                pending->abort();
            }
        });
    }
    if (limits.maxBodyBytes >= 0) {
        // Both the announced length and what has arrived count, so a host that lies
        // about the length is stopped within one chunk of the limit.
        QObject::connect(pending, &QNetworkReply::downloadProgress, pending,
                         [&result, &limits, pending](qint64 received, qint64 total) {
                             // An unknown length is reported as -1 and never exceeds the limit.
                             if (received > limits.maxBodyBytes || total > limits.maxBodyBytes) {
                                 result.tooLarge = true;
                                 pending->abort();
                             }
                         });
    }
    co_await pending;
    // An aborted reply also carries an error, so the flags are tested first.
    if (result.tooLarge || result.redirectRefused)
        co_return result;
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
