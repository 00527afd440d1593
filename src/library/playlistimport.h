#pragma once

#include "store/playlist.h"
#include "transcription/sources/youtubeplaylistservice.h"

#include <QLatin1String>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace quillora {

class AppDatabase;

// Stores a video-service playlist with its videos and gives it back, or gives
// nothing when the import failed.
using PlaylistImporter = std::function<QCoro::Task<std::optional<Playlist>>(QString playlistId)>;

// An importer that makes a new playlist service for every import; the service lives
// exactly as long as its import, also when the page that started it is gone.
PlaylistImporter makePlaylistImporter(QNetworkAccessManager &network, AppDatabase &database,
                                      YouTubePlaylistService::APIKeyProvider apiKey,
                                      QUrl dataAPIAddress = youtubeDataAPIAddress());
// The application's: the library's network manager, the shared database and the
// key store's "youtube-api-key", read afresh for each import.
PlaylistImporter defaultPlaylistImporter();

// What the import sheet says when an import cannot start or fails.
namespace playlistimporttext {
inline constexpr QLatin1String notAPlaylist{"That isn't a YouTube playlist address or ID."};
inline const QString failedTitle = QStringLiteral("Couldn\u2019t import playlist");
inline const QString failedInformative =
    QStringLiteral("Quillora couldn\u2019t read that playlist from YouTube. \u2014 Check the YouTube Data API key in "
                   "Settings and the playlist\u2019s address, then try again.");
} // namespace playlistimporttext

} // namespace quillora
