/*
 * Sorts stream addresses by their text alone, with no network access: whether one needs resolving,
 * whether it parses as a URL, and whether a resolver's answer may be used. The last check builds
 * on the second.
 */
#include "live/streamaddress.h"

#include <array>

namespace quillora {

bool needsResolution(const QString &address)
{
    static const std::array<QString, 7> kDirectExtensions = {
        QStringLiteral(".m3u8"), QStringLiteral(".mp4"), QStringLiteral(".mov"), QStringLiteral(".m3u"),
        QStringLiteral(".webm"), QStringLiteral(".ts"),  QStringLiteral(".mpd"),
    };
    const QString lowered = address.toLower();
    for (const QString &extension : kDirectExtensions) {
        // "live.M3U8?t=1" is direct through the second test, "live.mp4" through the first.
        if (lowered.endsWith(extension) || lowered.contains(extension + u'?'))
            return false;
    }
    return true;
}

std::optional<QUrl> streamUrlFrom(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<QString> acceptedResolvedAddress(const std::optional<QString> &answer)
{
    if (!answer)
        return std::nullopt;
    const std::optional<QUrl> url = streamUrlFrom(*answer);
    // QUrl lower-cases the scheme, so "HTTPS" passes as well. The host test refuses text such as
    // "https:clip", which has a scheme but names no server.
    if (!url || (url->scheme() != u"http" && url->scheme() != u"https") || url->host().isEmpty())
        return std::nullopt;
    return answer;
}

} // namespace quillora
