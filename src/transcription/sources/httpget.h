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
    QString networkError; // what failed in the network layer, never quoting the address
};

// Sends `request` as a GET and awaits the whole answer on the calling thread.
QCoro::Task<HttpGetResult> httpGet(QNetworkAccessManager &network, QNetworkRequest request);

} // namespace quillora
