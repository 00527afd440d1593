#pragma once

#include "store/playlist.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace quillora {

class AppDatabase;
class PlayerViewModel;

// The state and verbs of the open-video-service dialog: the pasted text, whether it
// names a video or a playlist, and the playlist import, which stores the playlist and
// opens its first video. A failed import closes the dialog quietly. The window owns
// one for its life; GUI thread.
class YouTubeInputDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The window makes the dialog's model")
    Q_PROPERTY(bool showYouTubeInput READ showYouTubeInput WRITE setShowYouTubeInput NOTIFY showYouTubeInputChanged)
    Q_PROPERTY(QString youtubeURLInput READ youtubeURLInput WRITE setYoutubeURLInput NOTIFY youtubeURLInputChanged)
    Q_PROPERTY(bool isPlaylistInput READ isPlaylistInput NOTIFY youtubeURLInputChanged)
    Q_PROPERTY(bool isYouTubeInputValid READ isYouTubeInputValid NOTIFY youtubeURLInputChanged)
    Q_PROPERTY(bool isImportingPlaylist READ isImportingPlaylist NOTIFY isImportingPlaylistChanged)

public:
    // Stores the playlist with its videos, or gives none when that failed; each call
    // uses a new playlist service.
    using PlaylistImporter = std::function<QCoro::Task<std::optional<Playlist>>(QString playlistId)>;

    YouTubeInputDialogModel(PlayerViewModel &viewModel, AppDatabase &database, PlaylistImporter importPlaylist,
                            QObject *parent = nullptr);

    bool showYouTubeInput() const { return m_showYouTubeInput; }
    void setShowYouTubeInput(bool show);
    QString youtubeURLInput() const { return m_youtubeURLInput; }
    void setYoutubeURLInput(const QString &text);
    bool isPlaylistInput() const;
    bool isYouTubeInputValid() const;
    bool isImportingPlaylist() const { return m_isImportingPlaylist; }

    // Return and the default button: a playlist id wins over a video id; an input
    // neither names leaves the dialog as it is.
    Q_INVOKABLE void submitYouTubeInput();
    // The close button, "Cancel" and Escape.
    Q_INVOKABLE void cancel();

signals:
    void showYouTubeInputChanged();
    void youtubeURLInputChanged();
    void isImportingPlaylistChanged();

private:
    QCoro::Task<> importPlaylist(QString playlistId);
    void setIsImportingPlaylist(bool importing);
    void close();

    PlayerViewModel &m_viewModel;
    AppDatabase &m_database;
    PlaylistImporter m_importPlaylist;
    bool m_showYouTubeInput = false;
    QString m_youtubeURLInput;
    bool m_isImportingPlaylist = false;
};

} // namespace quillora
