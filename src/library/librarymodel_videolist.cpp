/*
 * Carries out the library page's actions on videos and playlists. Removing a video, dropping files
 * and creating a playlist write to the database and then reload, while a move changes the shown
 * list first and stores that order afterwards. Actions inside a playlist depend on the one
 * currently selected and do nothing to a playlist without it. A failed database write is logged or
 * dropped, and the action carries on.
 */
#include "library/librarymodel.h"

#include "base/storagefolders.h"
#include "library/librarylogging.h"
#include "library/moveelements.h"
#include "library/playlistname.h"
#include "library/playlistorder.h"
#include "player/videoidentity.h"
#include "player/videoopener.h"
#include "store/appdatabase.h"

#include <QDateTime>
#include <QFileInfo>
#include <QUuid>

namespace quillora {
namespace {

bool isMediaFile(const QString &path)
{
    // `suffix()` takes only the text after the last dot, so "talk.part1.MP4" is looked up as
    // "mp4".
    const QString extension = QFileInfo(path).suffix().toLower();
    return videoFileExtensions().contains(extension) || audioFileExtensions().contains(extension);
}

} // namespace

void LibraryModel::openVideo(int row)
{
    const std::vector<Video> &videos = m_displayedVideos.records();
    if (row < 0 || size_t(row) >= videos.size())
        return;
    if (VideoOpener *player = opener())
        player->openVideo(videos[size_t(row)]);
    // The dismissal goes out for a valid row even when there is no player to open the video in.
    emit dismissRequested();
}

void LibraryModel::addVideoToPlaylist(const QString &playlistId, const QString &videoId)
{
    if (auto added = m_database.addVideoToPlaylist(playlistId, videoId); !added)
        qCInfo(lcLibrary).noquote() << "a video could not be added to a playlist:" << added.error().message;
}

void LibraryModel::removeVideoFromPlaylist(const QString &videoId)
{
    const auto playlistId = selectedPlaylist();
    if (!playlistId)
        return;
    (void)m_database.removeVideoFromPlaylist(*playlistId, videoId);
    // Runs whether or not the removal succeeded.
    loadDisplayedVideos();
}

void LibraryModel::moveVideos(const QList<int> &fromRows, int toRow)
{
    const auto playlistId = selectedPlaylist();
    if (!playlistId)
        return;
    // `toRow` counts in the list before the move: with A, B, C, D, moving row 0 to 3 gives B, C,
    // A, D. The displayed list has to be replaced first, because the rewrite below reads its order
    // back from there.
    setDisplayedVideos(
        moveElements(m_displayedVideos.records(), std::vector<int>(fromRows.begin(), fromRows.end()), toRow));
    rewritePlaylistOrder(m_database, *playlistId, m_displayedVideos.records());
}

void LibraryModel::addDroppedFiles(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls)
        addDroppedFile(url);
    // One reload after the whole batch, not one per file; it also runs when every file was
    // skipped.
    loadLibrary();
}

void LibraryModel::addDroppedFile(const QUrl &url)
{
    if (!url.isLocalFile())
        return;
    const QString path = url.toLocalFile();
    // A folder is no media file, whatever its name ends in.
    if (!isMediaFile(path) || QFileInfo(path).isDir())
        return;
    const LocalVideoIdentity identity = localVideoIdentity(path);
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    // A file already in the library keeps its row; the insert's failure says so.
    (void)m_database.insertVideo(Video{identity.id, identity.filePath, identity.title, 0, 0, now, now, std::nullopt});
    // Does not depend on the insert's result, so dropping a file the library already has still
    // adds it to the selected playlist.
    if (const auto playlistId = selectedPlaylist())
        (void)m_database.addVideoToPlaylist(*playlistId, identity.id);
}

void LibraryModel::createPlaylist()
{
    if (!canCreatePlaylist())
        return;
    // The count of listed playlists goes in as a number: with three listed, the new one gets 3.
    const Playlist playlist{QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                            trimmedPlaylistName(m_newPlaylistName),
                            std::nullopt,
                            std::nullopt,
                            std::int64_t(m_playlists.records().size()),
                            QDateTime::currentSecsSinceEpoch()};
    if (auto saved = m_database.savePlaylist(playlist); !saved)
        qCInfo(lcLibrary).noquote() << "a new playlist could not be stored:" << saved.error().message;
    // Clears the typed name, so it must come after the playlist is built from it. The sheet's
    // state is reset after a failed save too.
    cancelNewPlaylist();
    loadLibrary();
}

void LibraryModel::cancelNewPlaylist()
{
    setNewPlaylistName(QString());
    setShowNewPlaylist(false);
}

void LibraryModel::requestVideoPackExport(int row)
{
    const std::vector<Video> &videos = m_displayedVideos.records();
    if (row < 0 || size_t(row) >= videos.size())
        return;
    const Video &video = videos[size_t(row)];
    // The signal takes a list of ids; a single row sends a list of one, with the video's own
    // title.
    emit videosPackExportRequested({video.id}, video.title);
}

} // namespace quillora
