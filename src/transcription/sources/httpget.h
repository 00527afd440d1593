#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class QNetworkAccessManager;

namespace quillora {

// What one GET brought back: the server's answer with its HTTP status (whatever the
// status), or the network layer's error when no complete answer arrived.
struct HttpGetResult {
    bool answered = false;
    int status = 0;
    QByteArray body;
    QString networkError; // what failed in the network layer, never quoting the address
    bool tooLarge = false;        // stopped once the body outgrew the limit
    bool redirectRefused = false; // stopped at a redirect the limits do not allow
};

// What a GET may do on the caller's behalf. By default any size and the network
// layer's own redirect rules.
struct HttpGetLimits {
    qint64 maxBodyBytes = -1;
    // Asked with the resolved target of each redirect; false ends the request there.
    std::function<bool(const QUrl &)> allowRedirect;
};

// Sends `request` as a GET and awaits the whole answer on the calling thread.
QCoro::Task<HttpGetResult> httpGet(QNetworkAccessManager &network, QNetworkRequest request,
                                   HttpGetLimits limits = {});

} // namespace quillora
