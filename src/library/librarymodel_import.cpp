#include "library/librarymodel.h"

#include "library/librarylogging.h"
#include "transcription/sources/youtubeplaylistservice.h"

#include <QPointer>

namespace quillora {

void LibraryModel::setShowImportHint(bool show)
{
    if (show == m_showImportHint)
        return;
    m_showImportHint = show;
    emit showImportHintChanged();
}

void LibraryModel::startPlaylistImport()
{
    if (!canImport())
        return;
    const auto playlistId = YouTubePlaylistService::extractPlaylistId(m_ytPlaylistURL);
    if (!playlistId) {
        setShowImportHint(true);
        return;
    }
    setIsImporting(true);
    runPlaylistImport(*playlistId);
}

QCoro::Task<> LibraryModel::runPlaylistImport(QString playlistId)
{
    QPointer<LibraryModel> self(this);
    // A copy in this frame: the import may outlive the page and its model.
    const PlaylistImporter importer = m_importPlaylist;
    const std::optional<Playlist> playlist = co_await importer(playlistId);
    if (!playlist)
        qCInfo(lcLibrary).noquote() << "the import of playlist" << playlistId << "brought nothing";
    // A closed page leaves only the import's stored rows; the next page lists them.
    if (!self)
        co_return;
    setIsImporting(false);
    setShowYTImport(false);
    setYtPlaylistURL(QString());
    loadLibrary();
    if (!playlist)
        emit playlistImportFailed(playlistimporttext::failedTitle, playlistimporttext::failedInformative);
}

void LibraryModel::cancelPlaylistImport()
{
    setShowYTImport(false);
    setYtPlaylistURL(QString());
}

} // namespace quillora
