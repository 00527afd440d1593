/*
 * Makes and reads the names that library records use for their videos. Local files get an id from
 * their path, while YouTube records carry a prefix that one function adds and another strips.
 * Pasted input is tried as a bare id first, then as a URL by its query and last by its path.
 */
#include "player/videoidentity.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace quillora {
namespace {

constexpr auto youtubePrefix = QLatin1String("youtube:");
constexpr auto mainDomain = QLatin1String("youtube.com");
constexpr auto shortLinkDomain = QLatin1String("youtu.be");

bool isBareVideoId(const QString &text)
{
    static const QRegularExpression idCharacters(QStringLiteral("^[a-zA-Z0-9_-]+$"));
    return text.size() == 11 && idCharacters.match(text).hasMatch();
}

} // namespace

LocalVideoIdentity localVideoIdentity(const QString &path)
{
    return {QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded), path, QFileInfo(path).fileName()};
}

QString youtubeRecordPath(const QString &videoId)
{
    return youtubePrefix + videoId;
}

std::optional<QString> youtubeVideoIdOfRecord(const QString &filePath)
{
    if (!filePath.startsWith(youtubePrefix))
        return std::nullopt;
    // A path that is the prefix alone gives an empty id, not nullopt.
    return filePath.mid(youtubePrefix.size());
}

std::optional<QString> extractYouTubeVideoID(const QString &input)
{
    const QString text = input.trimmed();
    // Must come before the URL parsing, where a bare id has no host and would match nothing.
    if (isBareVideoId(text))
        return text;

    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString host = url.host().toLower();
    const bool onMainDomain = host.contains(mainDomain);

    if (onMainDomain) {
        const QUrlQuery query(url);
        for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded)) {
            if (name != QLatin1String("v"))
                continue;
            // An empty "v=" names no video; the address may still have one in its path.
            if (!value.isEmpty())
                return value;
            break;
        }
    }

    // The path's components after the root, as the address spells them decoded.
    const QStringList components = url.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (host.contains(shortLinkDomain) && !components.isEmpty())
        return components.first();
    // "/embed/abc" splits into "embed" and "abc"; the size check keeps at(1) in range for a lone
    // "/embed".
    if (onMainDomain && components.size() >= 2) {
        const QString &kind = components.first();
        if (kind == QLatin1String("embed") || kind == QLatin1String("live") || kind == QLatin1String("shorts"))
            return components.at(1);
    }
    return std::nullopt;
}

} // namespace quillora
