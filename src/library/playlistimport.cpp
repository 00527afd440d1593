#include "library/playlistimport.h"

#include "ai/providers/keyringkeystore.h"
#include "ai/providers/keystore.h"
#include "store/appdatabase.h"

#include <QNetworkAccessManager>

#include <memory>

namespace quillora {
namespace {

// The library's network manager: made on first use on the GUI thread, kept for the process.
QNetworkAccessManager &libraryNetwork()
{
    static QNetworkAccessManager *network = new QNetworkAccessManager;
    return *network;
}

// The service is a parameter, so this coroutine's frame owns it: it ends with its import.
QCoro::Task<std::optional<Playlist>> importWith(std::shared_ptr<YouTubePlaylistService> service, QString playlistId)
{
    co_return co_await service->importPlaylist(std::move(playlistId));
}

} // namespace

PlaylistImporter makePlaylistImporter(QNetworkAccessManager &network, AppDatabase &database,
                                      YouTubePlaylistService::APIKeyProvider apiKey, QUrl dataAPIAddress)
{
    return [&network, &database, apiKey = std::move(apiKey), dataAPIAddress = std::move(dataAPIAddress)](
               QString playlistId) {
        return importWith(std::make_shared<YouTubePlaylistService>(network, database, apiKey, dataAPIAddress),
                          std::move(playlistId));
    };
}

PlaylistImporter defaultPlaylistImporter()
{
    // The shared services are reached only when an import starts.
    return [](QString playlistId) {
        const PlaylistImporter importer = makePlaylistImporter(libraryNetwork(), AppDatabase::shared(), [] {
            return KeyringKeyStore::shared().loadAPIKey(apikeyaccount::youtube);
        });
        return importer(std::move(playlistId));
    };
}

} // namespace quillora
