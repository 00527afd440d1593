/*
 * Turns the text of the dialog into an action on the player. A video id is opened at once; a
 * playlist id starts a coroutine that waits for the injected importer, reads the stored videos
 * back from the database and opens the first. The text's kind and validity are not stored but
 * parsed again on each read, so both follow the text's change signal. The setters emit only on a
 * real change, which keeps QML bindings from looping.
 */
#include "player/webplayer/youtubeinputdialogmodel.h"

#include "player/playerviewmodel.h"
#include "player/videoidentity.h"
#include "store/appdatabase.h"
#include "transcription/sources/youtubeplaylistservice.h"

#include <QPointer>

namespace quillora {

YouTubeInputDialogModel::YouTubeInputDialogModel(PlayerViewModel &viewModel, AppDatabase &database,
                                                 PlaylistImporter importPlaylist, QObject *parent)
    : QObject(parent), m_viewModel(viewModel), m_database(database), m_importPlaylist(std::move(importPlaylist))
{
}

void YouTubeInputDialogModel::setShowYouTubeInput(bool show)
{
    if (m_showYouTubeInput == show)
        return;
    m_showYouTubeInput = show;
    emit showYouTubeInputChanged();
}

void YouTubeInputDialogModel::setYoutubeURLInput(const QString &text)
{
    if (m_youtubeURLInput == text)
        return;
    m_youtubeURLInput = text;
    emit youtubeURLInputChanged();
}

bool YouTubeInputDialogModel::isPlaylistInput() const
{
    return YouTubePlaylistService::extractPlaylistId(m_youtubeURLInput).has_value();
}

bool YouTubeInputDialogModel::isYouTubeInputValid() const
{
    return extractYouTubeVideoID(m_youtubeURLInput).has_value() || isPlaylistInput();
}

void YouTubeInputDialogModel::setIsImportingPlaylist(bool importing)
{
    if (m_isImportingPlaylist == importing)
        return;
    m_isImportingPlaylist = importing;
    emit isImportingPlaylistChanged();
}

void YouTubeInputDialogModel::close()
{
    setYoutubeURLInput(QString());
    setShowYouTubeInput(false);
}

void YouTubeInputDialogModel::cancel()
{
    close();
}

void YouTubeInputDialogModel::submitYouTubeInput()
{
    // The importing flag is set before the coroutine first waits, so a second Return during an
    // import starts nothing.
    if (m_isImportingPlaylist)
        return;
    if (const auto playlistId = YouTubePlaylistService::extractPlaylistId(m_youtubeURLInput)) {
        importPlaylist(*playlistId);
        return;
    }
    const auto videoId = extractYouTubeVideoID(m_youtubeURLInput);
    if (!videoId)
        return;
    m_viewModel.openYouTubeVideo(*videoId);
    close();
}

QCoro::Task<> YouTubeInputDialogModel::importPlaylist(QString playlistId)
{
    // The dialog's model can be destroyed while the coroutine is suspended, so no member may be
    // touched after the wait until this pointer has been checked.
    QPointer<YouTubeInputDialogModel> self(this);
    setIsImportingPlaylist(true);
    auto import = m_importPlaylist(playlistId);
    const std::optional<Playlist> playlist = co_await import;
    if (!self)
        co_return;
    // Whatever came back, the import is over and the dialog closes.
    setIsImportingPlaylist(false);
    close();
    if (!playlist)
        co_return;
    // An empty playlist or a failed read opens nothing; the dialog is closed by then either way.
    auto videos = m_database.fetchPlaylistVideos(playlist->id);
    if (videos.ok() && !videos->empty())
        m_viewModel.openVideo(videos->front());
}

} // namespace quillora
