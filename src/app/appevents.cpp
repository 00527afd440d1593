/*
 * Turns command-line arguments and system open requests into checked local file URLs and routes
 * them by suffix. Both ways in end in localFile, whose cleaned absolute URL is what the signals
 * carry and the pending slot holds. A video is stored before it is announced, so a receiver of
 * openVideoFile can already take it or mark it opened.
 */
#include "app/appevents.h"

#include <QDir>
#include <QFileInfo>

namespace quillora {

std::optional<QUrl> AppEvents::localFileFromArgument(const QString &argument)
{
    if (argument.isEmpty())
        return std::nullopt;
    if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return localFile(QUrl(argument));
    // Anything else with a scheme ("https://…") is an address, not a path. A path
    // that merely contains a colon ("notes:1.mp4") has no "//" after it.
    const QUrl asUrl(argument, QUrl::StrictMode);
    if (asUrl.isValid() && !asUrl.scheme().isEmpty() && argument.contains(QLatin1String("://")))
        return std::nullopt;
    return localFile(QUrl::fromLocalFile(QDir::current().absoluteFilePath(argument)));
}

std::optional<QUrl> AppEvents::localFile(const QUrl &url)
{
    if (!url.isLocalFile() || !url.host().isEmpty())
        return std::nullopt;
    const QFileInfo info(url.toLocalFile());
    if (!info.isAbsolute() || !info.isFile() || !info.isReadable())
        return std::nullopt;
    return QUrl::fromLocalFile(QDir::cleanPath(info.absoluteFilePath()));
}

bool AppEvents::isPack(const QUrl &file)
{
    return QFileInfo(file.toLocalFile()).suffix().toLower() == QLatin1String("quillora");
}

void AppEvents::openURLs(const QList<QUrl> &urls)
{
    for (qsizetype i = 0; i < urls.size(); ++i) {
        const auto file = localFile(urls[i]);
        if (!file)
            continue;
        if (isPack(*file)) {
            // The index counts positions in the request, not accepted files: for [missing.mp4,
            // b.mp4] no video opens.
            emit openPackFile(*file);
        } else if (i == 0) {
            setPendingOpenURL(*file);
            emit openVideoFile(*file);
        }
    }
}

QUrl AppEvents::takePendingOpenURL()
{
    const QUrl url = m_pendingOpenURL;
    setPendingOpenURL({});
    return url;
}

void AppEvents::markOpened(const QUrl &url)
{
    if (url == m_pendingOpenURL)
        setPendingOpenURL({});
}

void AppEvents::setPendingOpenURL(const QUrl &url)
{
    if (m_pendingOpenURL == url)
        return;
    m_pendingOpenURL = url;
    emit pendingOpenURLChanged();
}

} // namespace quillora
