#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace quillora {

// What one GET brought back: the server's answer with its HTTP status (whatever the
// status), or the network layer's error when no complete answer arrived.
struct HttpGetResult {
    bool answered = false;
    int status = 0;
    QByteArray body;
    QString networkError; // the network layer's message when not answered
};

// Sends `request` as a GET and awaits the whole answer on the calling thread.
// NOTE: the message of a network error may quote the request address; callers whose
// address holds a secret must not show it.
QCoro::Task<HttpGetResult> httpGet(QNetworkAccessManager &network, QNetworkRequest request);

} // namespace quillora
