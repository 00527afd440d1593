#include "recording/session/urlhandlers.h"

#include <QProcess>

namespace quillora {

bool desktopOpensUrl(const QUrl &url)
{
    if (url.scheme().isEmpty())
        return false;
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/") + url.scheme()});
    if (!query.waitForFinished(300)) {
        query.kill();
        query.waitForFinished(100);
        return false;
    }
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0
        && !query.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace quillora
