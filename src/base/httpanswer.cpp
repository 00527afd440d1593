#include "base/httpanswer.h"

#include <QNetworkReply>

namespace quillora {

bool isHttpAnswer(const QNetworkReply &reply)
{
    // Qt reports 4xx and 5xx answers as errors of several kinds (400 and 418 as protocol
    // errors, 407 as a proxy error); the status attribute is what tells an answer. A
    // success status with an error is a body cut short, so not a whole answer.
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return false;
    return reply.error() == QNetworkReply::NoError || status.toInt() >= 400;
}

QString networkErrorText(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("The server refused the connection.");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("The server closed the connection before the answer was complete.");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("The server couldn’t be found.");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("The server took too long to answer.");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("A secure connection to the server couldn’t be made.");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("The network isn’t available.");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("The network proxy couldn’t be used.");
    default:
        return QStringLiteral("The network request failed.");
    }
}

} // namespace quillora
