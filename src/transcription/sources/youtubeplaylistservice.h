#pragma once

#include "store/playlist.h"
#include "transcription/sources/youtubeservicesettings.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace quillora {

class AppDatabase;

// Imports one page (at most 50 entries) of a video-service playlist into the library
// through the Data API: a new Playlist holding one Video per entry, in the API's
// order. Runs on the GUI thread; a page makes a new one for each import, and it must
// outlive the tasks it returns. Nothing here fails loudly: no listing, no import.
class YouTubePlaylistService {
public:
    // The user's Data API key ("youtube-api-key" in the key store), read afresh for
    // every listing and never kept; nothing when none is stored.
    using APIKeyProvider = std::function<std::optional<QString>()>;

    struct Entry {
        QString videoId; // the service's own id, without "youtube:"
        QString title;
    };
    struct Listing {
        QString title;
        std::vector<Entry> entries;
    };

    YouTubePlaylistService(QNetworkAccessManager &network, AppDatabase &database, APIKeyProvider apiKey,
                           QUrl dataAPIAddress = youtubeDataAPIAddress());

    // The playlist id in pasted text: the "list" value of an address, else the text
    // itself when it looks like a bare id ("PL" and more than 10 characters).
    static std::optional<QString> extractPlaylistId(const QString &input);

    // The playlist's title ("YouTube Playlist" when it cannot be read) and its first
    // page of entries; nothing without a key or without a readable entries answer.
    QCoro::Task<std::optional<Listing>> fetchPlaylist(QString playlistId);

    // Lists the playlist and stores it with its videos; each write stands alone, and a
    // failed one (a video already in the library, say) does not stop the others.
    QCoro::Task<std::optional<Playlist>> importPlaylist(QString playlistId);

private:
    QNetworkAccessManager &m_network;
    AppDatabase &m_database;
    APIKeyProvider m_apiKey;
    QUrl m_dataAPIAddress;
};

} // namespace quillora
