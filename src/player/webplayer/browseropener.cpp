/*
 * Passes https links that name a host to a replaceable opener function.
 */
#include "player/webplayer/browseropener.h"

#include <QDesktopServices>

namespace quillora {

BrowserOpener::BrowserOpener(QObject *parent)
    : BrowserOpener([](const QUrl &url) { QDesktopServices::openUrl(url); }, parent)
{
}

BrowserOpener::BrowserOpener(UrlOpener opener, QObject *parent) : QObject(parent), m_opener(std::move(opener)) {}

bool BrowserOpener::open(const QUrl &url)
{
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return false;
    m_opener(url);
    // True means the opener was called, not that a browser showed the page.
    return true;
}

} // namespace quillora
