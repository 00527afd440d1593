/*
 * Holds the library page's selection, lists and sheet flags, and fills the lists from the
 * database. loadLibrary() reads the playlists and all videos, then calls loadDisplayedVideos(),
 * which chooses the shown videos by the selection and passes them to setDisplayedVideos().
 * Deleting and renaming write to the database first and then run loadLibrary(), so the lists are
 * read back from the store rather than patched in memory. Store failures in those writes are
 * logged, not returned to the page.
 */
#include "library/librarymodel.h"

#include "base/countednoun.h"
#include "library/librarylogging.h"
#include "library/playlistname.h"
#include "library/playlistorder.h"
#include "library/playlistsortoption.h"
#include "player/videoopener.h"
#include "store/appdatabase.h"
#include "store/orempty.h"

namespace quillora {
namespace {

// Stores `value` and announces it when it differs.
template <typename T>
void assign(LibraryModel *model, T &member, const T &value, void (LibraryModel::*changed)())
{
    // Staying silent on an equal value lets a two-way QML binding settle instead of signalling
    // back and forth.
    if (member == value)
        return;
    member = value;
    emit(model->*changed)();
}

} // namespace

LibraryModel::LibraryModel(QObject *parent) : LibraryModel(AppDatabase::shared(), parent) {}

LibraryModel::LibraryModel(AppDatabase &database, QObject *parent)
    : QObject(parent), m_database(database), m_collator(titleCollator()), m_importPlaylist(defaultPlaylistImporter())
{
}

std::optional<QString> LibraryModel::selectedPlaylist() const
{
    // The recent list is a selection but no playlist, so it gives nothing here, and playlist-only
    // actions such as applySort() ignore it.
    if (!m_selectedPlaylistId || *m_selectedPlaylistId == recentSelectionKey)
        return std::nullopt;
    return m_selectedPlaylistId;
}

QString LibraryModel::countText() const { return countedNoun(displayedCount(), QStringLiteral("video")); }

QString LibraryModel::headerTitle() const
{
    if (!m_selectedPlaylistId)
        return QStringLiteral("All Videos");
    if (*m_selectedPlaylistId == recentSelectionKey)
        return QStringLiteral("Recent");
    // The id may be absent from the loaded records, for example before loadLibrary() has run; a
    // generic title stands in.
    const Playlist *playlist = findPlaylist(*m_selectedPlaylistId);
    return playlist ? playlist->name : QStringLiteral("Playlist");
}

QString LibraryModel::playlistSymbol(const QString &playlistId) const
{
    const Playlist *playlist = findPlaylist(playlistId);
    return playlist && playlist->youtubePlaylistId ? QStringLiteral("play.rectangle")
                                                   : QStringLiteral("music.note.list");
}

// The result points into m_playlists, so it must not be used after loadLibrary() has replaced the
// records.
const Playlist *LibraryModel::findPlaylist(const QString &playlistId) const
{
    for (const Playlist &playlist : m_playlists.records())
        if (playlist.id == playlistId)
            return &playlist;
    return nullptr;
}

void LibraryModel::setPlayer(QObject *player)
{
    if (m_player == player)
        return;
    m_player = player;
    // The cast gives null for an object that is not a VideoOpener. m_opener does not notice the
    // player's destruction, which is why opener() tests the QPointer m_player first.
    m_opener = qobject_cast<VideoOpener *>(player);
    emit playerChanged();
}

void LibraryModel::setShowNewPlaylist(bool show)
{
    assign(this, m_showNewPlaylist, show, &LibraryModel::showNewPlaylistChanged);
}
void LibraryModel::setNewPlaylistName(const QString &name)
{
    assign(this, m_newPlaylistName, name, &LibraryModel::newPlaylistNameChanged);
}
void LibraryModel::setShowYTImport(bool show)
{
    // Cleared before the sheet closes, so that reopening it does not show a hint about an earlier
    // attempt.
    if (!show)
        setShowImportHint(false);
    assign(this, m_showYTImport, show, &LibraryModel::showYTImportChanged);
}
void LibraryModel::setYtPlaylistURL(const QString &text)
{
    if (text == m_ytPlaylistURL)
        return;
    setShowImportHint(false);
    m_ytPlaylistURL = text;
    emit ytPlaylistURLChanged();
    // canImport() is computed from the text and the importing flag, so both setters must announce
    // it; assign() emits a single signal and would not do.
    emit canImportChanged();
}
void LibraryModel::setIsImporting(bool importing)
{
    if (importing == m_isImporting)
        return;
    m_isImporting = importing;
    emit isImportingChanged();
    emit canImportChanged();
}
void LibraryModel::setShowExportSheet(bool show)
{
    assign(this, m_showExportSheet, show, &LibraryModel::showExportSheetChanged);
}
void LibraryModel::setIsDragOver(bool over) { assign(this, m_isDragOver, over, &LibraryModel::isDragOverChanged); }
void LibraryModel::setShowRenamePlaylist(bool show)
{
    assign(this, m_showRenamePlaylist, show, &LibraryModel::showRenamePlaylistChanged);
}
void LibraryModel::setRenamePlaylistName(const QString &name)
{
    assign(this, m_renamePlaylistName, name, &LibraryModel::renamePlaylistNameChanged);
}

// Tests the same trimmed text that commitRename() stores, so the button and the saved name agree.
bool LibraryModel::canRename() const { return !trimmedPlaylistName(m_renamePlaylistName).isEmpty(); }
bool LibraryModel::canCreatePlaylist() const { return !trimmedPlaylistName(m_newPlaylistName).isEmpty(); }

void LibraryModel::selectPlaylist(const QString &selection)
{
    const std::optional<QString> wanted = selection.isEmpty() ? std::nullopt : std::optional(selection);
    // Choosing the current selection again sends no selection signals but still reloads the videos
    // below.
    if (wanted != m_selectedPlaylistId) {
        m_selectedPlaylistId = wanted;
        emit selectedPlaylistIdChanged();
        emit headerTitleChanged();
    }
    loadDisplayedVideos();
}

void LibraryModel::loadLibrary()
{
    m_playlists.setRecords(orEmpty(m_database.fetchAllPlaylists(), "playlists"));
    emit playlistsChanged();
    // The title may be a playlist's name, which a rename changes without any change of selection.
    // It is announced after the new records are in, since headerTitle() looks the name up there.
    emit headerTitleChanged();
    m_allVideos = orEmpty(m_database.fetchAllVideos(), "videos");
    emit allVideosChanged();
    loadDisplayedVideos();
}

void LibraryModel::loadDisplayedVideos()
{
    if (const auto playlistId = selectedPlaylist()) {
        setDisplayedVideos(orEmpty(m_database.fetchPlaylistVideos(*playlistId), "playlist videos"));
        return;
    }
    std::vector<Video> videos = orEmpty(m_database.fetchAllVideos(), "videos");
    // Playlists have returned above, so a selection that is still set means the recent list. Of 25
    // videos the first 10 stay, in the order the database returns them; the whole library is not
    // cut.
    if (m_selectedPlaylistId && videos.size() > size_t(recentLimit))
        videos.resize(size_t(recentLimit));
    setDisplayedVideos(std::move(videos));
}

void LibraryModel::setDisplayedVideos(std::vector<Video> videos)
{
    m_displayedVideos.setRecords(std::move(videos));
    emit displayedVideosChanged();
}

void LibraryModel::deletePlaylist(const QString &playlistId)
{
    if (auto deleted = m_database.deletePlaylist(playlistId); !deleted)
        qCInfo(lcLibrary).noquote() << "a playlist could not be deleted:" << deleted.error().message;
    // The selection is reset before loadLibrary(), which would otherwise fetch the videos of the
    // deleted playlist. loadLibrary() also announces the new header title.
    if (m_selectedPlaylistId == playlistId) {
        m_selectedPlaylistId.reset();
        emit selectedPlaylistIdChanged();
    }
    loadLibrary();
}

void LibraryModel::applySort(const QString &rawValue)
{
    const auto playlistId = selectedPlaylist();
    const auto option = playlistSortOption(rawValue);
    if (!playlistId || !option)
        return;
    // Manual has no order of its own: it reads back the stored one, which an earlier sort by
    // another option may have rewritten.
    if (*option == PlaylistSortOption::Manual) {
        loadDisplayedVideos();
        return;
    }
    // The sorted list is shown first and then stored from the same records, so the page and the
    // database get one order.
    setDisplayedVideos(sortVideos(m_displayedVideos.records(), *option, m_collator));
    rewritePlaylistOrder(m_database, *playlistId, m_displayedVideos.records());
}

void LibraryModel::beginRename(const QString &playlistId)
{
    const Playlist *playlist = findPlaylist(playlistId);
    if (!playlist)
        return;
    // The id is kept rather than the pointer, because a reload while the sheet is open replaces
    // the records; commitRename() looks the playlist up again.
    m_renamePlaylistId = playlistId;
    setRenamePlaylistName(playlist->name);
    setShowRenamePlaylist(true);
}

void LibraryModel::commitRename()
{
    const Playlist *playlist = findPlaylist(m_renamePlaylistId);
    // With a blank name or a playlist that is gone, nothing is saved and the sheet stays open.
    if (!canRename() || !playlist)
        return;
    // Copying the whole record keeps its other fields, such as youtubePlaylistId, when it is saved
    // under the new name.
    Playlist renamed = *playlist;
    renamed.name = trimmedPlaylistName(m_renamePlaylistName);
    if (auto saved = m_database.savePlaylist(renamed); !saved)
        qCInfo(lcLibrary).noquote() << "a playlist could not be renamed:" << saved.error().message;
    setShowRenamePlaylist(false);
    loadLibrary();
}

void LibraryModel::requestPlaylistPackExport(const QString &playlistId)
{
    // The signal carries the loaded name along with the id; an unknown id sends nothing.
    if (const Playlist *playlist = findPlaylist(playlistId))
        emit playlistPackExportRequested(playlist->id, playlist->name);
}

void LibraryModel::requestExportSheet()
{
    // An empty list has nothing to export, so no sheet is requested.
    if (m_displayedVideos.records().empty())
        return;
    emit exportSheetRequested(m_displayedVideos.records(), headerTitle());
}

} // namespace quillora
