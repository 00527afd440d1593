#pragma once

#include <QNetworkReply>
#include <QString>

namespace quillora {

// How every client of an outside service reads a finished reply.

// Whether the reply is a whole HTTP answer, whatever its status. Qt reports 4xx and
// 5xx answers as errors of several kinds, so the status attribute decides.
bool isHttpAnswer(const QNetworkReply &reply);

// What failed when no answer came, in our words. Qt's own messages quote the request
// address, which may be long or hold what the user typed, so they are never shown.
QString networkErrorText(QNetworkReply::NetworkError error);

} // namespace quillora
