/*
 * Lists a playlist through two Data API requests and writes it to the library. fetchPlaylist reads
 * the key once, requires a readable entries answer and treats the title as optional.
 * importPlaylist awaits that listing before its first write, so a failed listing leaves the
 * library untouched. The JSON helpers report a missing or wrongly typed member as an absent value,
 * so an odd answer ends in "nothing" and not in an exception. HTTP status is not examined: an
 * error answer is recognised by its lack of an "items" array.
 */
#include "transcription/sources/youtubeplaylistservice.h"

#include "base/graphemes.h"
#include "store/appdatabase.h"
#include "store/recordstamps.h"
#include "store/video.h"
#include "transcription/sources/httpget.h"

#include <QNetworkRequest>

#include <nlohmann/json.hpp>

namespace quillora {
namespace {

using nlohmann::json;

const QString kFallbackTitle = QStringLiteral("YouTube Playlist");

// The value of the first query item named `name`: absent when there is no such item
// or it has no "=" at all; "list=" gives an empty value.
std::optional<QString> firstQueryValue(const QUrl &url, QStringView name)
{
    // The query is split while still encoded, and each part is decoded afterwards. So "list=a%26b"
    // is one item with the value "a&b"; decoding first would cut it in two.
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QString &item : query.split(u'&')) {
        const qsizetype equals = item.indexOf(u'=');
        const QString itemName = QUrl::fromPercentEncoding(item.left(equals < 0 ? item.size() : equals).toUtf8());
        if (itemName != name)
            continue;
        // The first item with a matching name decides, even without a value: "list&list=PL1" gives
        // nothing and the second item is not looked at.
        if (equals < 0)
            return std::nullopt;
        // Everything after the first "=" belongs to the value, so "list=a=b" gives "a=b". A "+"
        // stays a plus, since percent-decoding does not turn it into a space.
        return QUrl::fromPercentEncoding(item.mid(equals + 1).toUtf8());
    }
    return std::nullopt;
}

// A Data API address. Both values are percent-encoded query values, so neither an id
// nor a key can add items of its own. The address holds the key: it is never logged
// or shown, and neither is a network message that might quote it.
QUrl dataAPIUrl(const QUrl &base, const char *pathAndQuery, const QString &playlistId, const QString &key)
{
    // The origin ends without a slash, so `pathAndQuery` must begin with one. It must also end in
    // the "=" of the query item that takes the id, because the id is appended directly.
    const QByteArray origin =
        base.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toEncoded();
    return QUrl::fromEncoded(origin + pathAndQuery + QUrl::toPercentEncoding(playlistId) + "&key=" +
                                 QUrl::toPercentEncoding(key),
                             QUrl::StrictMode);
}

// Valid JSON that is not an object, such as an array or a bare number, is turned away just like
// text that does not parse.
std::optional<json> jsonObject(const QByteArray &body)
{
    try {
        json value = json::parse(body.constBegin(), body.constEnd());
        if (value.is_object())
            return value;
    } catch (const json::exception &) {
    }
    return std::nullopt;
}

// The pointer leads into `object` itself, so it is good only while that value lives unchanged.
// Asking a non-object gives null.
const json *member(const json &object, const char *name)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

// Accepts a null `object`, so a lookup result can be passed straight in. A number or null under
// the name counts as absent and is not converted.
std::optional<QString> textMember(const json *object, const char *name)
{
    const json *value = object ? member(*object, name) : nullptr;
    if (!value || !value->is_string())
        return std::nullopt;
    return QString::fromStdString(value->get<std::string>());
}

// Two grades of bad item are told apart. An item that is not an object rejects the whole answer,
// so [{...}, 7] gives nothing; an object lacking its snippet, resource id, video id or title is
// merely left out, so [{...}, {}] can still give one entry. An empty array is a good answer with
// no entries.
std::optional<std::vector<YouTubePlaylistService::Entry>> entriesOf(const json &answer)
{
    const json *items = member(answer, "items");
    if (!items || !items->is_array())
        return std::nullopt;
    for (const json &item : *items) {
        if (!item.is_object())
            return std::nullopt;
    }
    std::vector<YouTubePlaylistService::Entry> entries;
    for (const json &item : *items) {
        const json *snippet = member(item, "snippet");
        if (!snippet || !snippet->is_object())
            continue;
        const json *resource = member(*snippet, "resourceId");
        if (!resource || !resource->is_object())
            continue;
        const std::optional<QString> videoId = textMember(resource, "videoId");
        const std::optional<QString> title = textMember(snippet, "title");
        if (videoId && title)
            entries.push_back({*videoId, *title});
    }
    return entries;
}

// Looks at the first item alone, which suits a request for a single id; an empty array must be
// refused before front() is called.
std::optional<QString> playlistTitleOf(const json &answer)
{
    const json *items = member(answer, "items");
    if (!items || !items->is_array() || items->empty())
        return std::nullopt;
    const json *snippet = member(items->front(), "snippet");
    if (!snippet || !snippet->is_object())
        return std::nullopt;
    return textMember(snippet, "title");
}

} // namespace

// Both references are kept, so the network manager and the database must outlive the service.
YouTubePlaylistService::YouTubePlaylistService(QNetworkAccessManager &network, AppDatabase &database,
                                               APIKeyProvider apiKey, QUrl dataAPIAddress)
    : m_network(network), m_database(database), m_apiKey(std::move(apiKey)), m_dataAPIAddress(std::move(dataAPIAddress))
{
}

std::optional<QString> YouTubePlaylistService::extractPlaylistId(const QString &input)
{
    const QString trimmed = input.trimmed();
    const QUrl url(trimmed, QUrl::StrictMode);
    if (url.isValid() && url.hasQuery()) {
        if (std::optional<QString> list = firstQueryValue(url, u"list"))
            return list;
    }
    // Reached by bare text and also by an address without a "list" value. The count is strict:
    // "PL" with nine more characters makes 11 and passes, with eight more it makes 10 and does
    // not.
    if (trimmed.startsWith(QStringLiteral("PL")) && graphemeCount(trimmed) > 10)
        return trimmed;
    return std::nullopt;
}

QCoro::Task<std::optional<YouTubePlaylistService::Listing>> YouTubePlaylistService::fetchPlaylist(QString playlistId)
{
    // One read serves both requests, so a key changed in the meantime cannot split a listing
    // between two keys.
    const std::optional<QString> key = m_apiKey();
    if (!key)
        co_return std::nullopt;

    const QUrl entriesUrl =
        dataAPIUrl(m_dataAPIAddress, "/youtube/v3/playlistItems?part=snippet&maxResults=50&playlistId=", playlistId, *key);
    if (!entriesUrl.isValid())
        co_return std::nullopt;
    // Only the first page is read: no page token is sent, so at most 50 entries.
    const HttpGetResult entriesAnswer = co_await httpGet(m_network, QNetworkRequest(entriesUrl));
    if (!entriesAnswer.answered)
        co_return std::nullopt;
    const std::optional<json> entriesJson = jsonObject(entriesAnswer.body);
    std::optional<std::vector<Entry>> entries = entriesJson ? entriesOf(*entriesJson) : std::nullopt;
    if (!entries)
        co_return std::nullopt;

    // From here on the listing succeeds: the fallback title is set first, and a failure in any
    // step below simply leaves it in place.
    Listing listing{kFallbackTitle, std::move(*entries)};
    const QUrl titleUrl = dataAPIUrl(m_dataAPIAddress, "/youtube/v3/playlists?part=snippet&id=", playlistId, *key);
    if (titleUrl.isValid()) {
        const HttpGetResult titleAnswer = co_await httpGet(m_network, QNetworkRequest(titleUrl));
        if (titleAnswer.answered) {
            if (const std::optional<json> titleJson = jsonObject(titleAnswer.body)) {
                if (std::optional<QString> title = playlistTitleOf(*titleJson))
                    listing.title = *title;
            }
        }
    }
    co_return listing;
}

QCoro::Task<std::optional<Playlist>> YouTubePlaylistService::importPlaylist(QString playlistId)
{
    // The id is passed as a copy because it is stored in the playlist record after the wait.
    const std::optional<Listing> listing = co_await fetchPlaylist(playlistId);
    if (!listing)
        co_return std::nullopt;

    const std::int64_t importedAt = nowSeconds();
    // Counted before the new playlist is saved, so it does not include itself: with three stored,
    // the new one gets 3. A failed read gives 0.
    const auto existing = m_database.fetchAllPlaylists();
    const Playlist playlist{newRecordId(),
                           listing->title,
                           QStringLiteral("Imported from YouTube"),
                           playlistId,
                           existing ? static_cast<std::int64_t>(existing->size()) : 0,
                           importedAt};
    // Each write stands alone; a failed one is dropped and the import goes on.
    [[maybe_unused]] const auto saved = m_database.savePlaylist(playlist);
    // The playlist is saved before this loop because each append names its id. The video id is
    // built from the service's id and not freshly made, so the same video gets the same id in
    // every import. The append runs whatever the insert returned, so a video that was already
    // stored is still put into the new playlist.
    for (const Entry &entry : listing->entries) {
        const QString videoId = QStringLiteral("youtube:") + entry.videoId;
        [[maybe_unused]] const auto inserted =
            m_database.insertVideo(Video{videoId, videoId, entry.title, 0, 0, importedAt, importedAt, std::nullopt});
        [[maybe_unused]] const auto appended = m_database.addVideoToPlaylist(playlist.id, videoId);
    }
    co_return playlist;
}

} // namespace quillora
