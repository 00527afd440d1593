#pragma once

#include "library/playlistimport.h"
#include "library/sortoptionlistmodel.h"
#include "store/playlist.h"
#include "store/video.h"
#include "ui/recordlistmodel.h"

#include <QCollator>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace quillora {

class AppDatabase;
class VideoOpener;

// The library page's state: the sidebar's playlists and library count, the
// selection, the videos shown for it and the flags of the page's sheets. Made
// afresh with every opening of the page, on the GUI thread; every store call is
// synchronous. A failed read shows an empty list and a failed write leaves the
// page as it was, with no message.
class LibraryModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The player the page opens videos in (a `VideoOpener`); the list marks its current video.
    Q_PROPERTY(QObject *player READ player WRITE setPlayer NOTIFY playerChanged)
    Q_PROPERTY(QAbstractListModel *playlists READ playlistsModel CONSTANT)
    Q_PROPERTY(bool hasPlaylists READ hasPlaylists NOTIFY playlistsChanged)
    Q_PROPERTY(int allVideosCount READ allVideosCount NOTIFY allVideosChanged)
    // Empty for the whole library, `recentSelectionKey` for the recent list, else a playlist id.
    Q_PROPERTY(QString selectedPlaylistId READ selectedPlaylistIdValue WRITE selectPlaylist NOTIFY
                   selectedPlaylistIdChanged)
    Q_PROPERTY(bool isPlaylistSelected READ isPlaylistSelected NOTIFY selectedPlaylistIdChanged)
    Q_PROPERTY(QAbstractListModel *displayedVideos READ displayedVideosModel CONSTANT)
    Q_PROPERTY(int displayedCount READ displayedCount NOTIFY displayedVideosChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY displayedVideosChanged)
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY headerTitleChanged)
    Q_PROPERTY(QAbstractListModel *sortOptions READ sortOptionsModel CONSTANT)

    Q_PROPERTY(bool showNewPlaylist READ showNewPlaylist WRITE setShowNewPlaylist NOTIFY showNewPlaylistChanged)
    Q_PROPERTY(QString newPlaylistName READ newPlaylistName WRITE setNewPlaylistName NOTIFY newPlaylistNameChanged)
    Q_PROPERTY(bool canCreatePlaylist READ canCreatePlaylist NOTIFY newPlaylistNameChanged)
    Q_PROPERTY(bool showYTImport READ showYTImport WRITE setShowYTImport NOTIFY showYTImportChanged)
    Q_PROPERTY(QString ytPlaylistURL READ ytPlaylistURL WRITE setYtPlaylistURL NOTIFY ytPlaylistURLChanged)
    Q_PROPERTY(bool isImporting READ isImporting WRITE setIsImporting NOTIFY isImportingChanged)
    // "Import" is enabled: the field is not empty (spaces count) and no import runs.
    Q_PROPERTY(bool canImport READ canImport NOTIFY canImportChanged)
    // The field holds no playlist id; shown until the text changes or the sheet closes.
    Q_PROPERTY(bool showImportHint READ showImportHint NOTIFY showImportHintChanged)
    Q_PROPERTY(QString importHint READ importHint CONSTANT)
    Q_PROPERTY(bool showExportSheet READ showExportSheet WRITE setShowExportSheet NOTIFY showExportSheetChanged)
    Q_PROPERTY(bool isDragOver READ isDragOver WRITE setIsDragOver NOTIFY isDragOverChanged)

    // The rename sheet: open while `showRenamePlaylist`, for the playlist `beginRename` named.
    Q_PROPERTY(bool showRenamePlaylist READ showRenamePlaylist WRITE setShowRenamePlaylist NOTIFY
                   showRenamePlaylistChanged)
    Q_PROPERTY(QString renamePlaylistName READ renamePlaylistName WRITE setRenamePlaylistName NOTIFY
                   renamePlaylistNameChanged)
    Q_PROPERTY(bool canRename READ canRename NOTIFY renamePlaylistNameChanged)
public:
    // The selection value of the recent list; playlist ids are UUIDs and never equal it.
    static inline const QString recentSelectionKey = QStringLiteral("__recent");
    // How many videos the recent list shows at most.
    static constexpr int recentLimit = 10;

    // On the shared database: the form the page itself creates.
    explicit LibraryModel(QObject *parent = nullptr);
    explicit LibraryModel(AppDatabase &database, QObject *parent = nullptr);

    QObject *player() const { return m_player; }
    void setPlayer(QObject *player);

    const std::vector<Playlist> &playlists() const { return m_playlists.records(); }
    bool hasPlaylists() const { return !m_playlists.records().empty(); }
    const std::vector<Video> &allVideos() const { return m_allVideos; }
    const std::vector<Video> &displayedVideos() const { return m_displayedVideos.records(); }
    const std::optional<QString> &selectedPlaylistId() const { return m_selectedPlaylistId; }
    // The selection when it names a playlist (neither the library nor the recent list).
    std::optional<QString> selectedPlaylist() const;
    bool isPlaylistSelected() const { return selectedPlaylist().has_value(); }

    int allVideosCount() const { return int(m_allVideos.size()); }
    int displayedCount() const { return int(m_displayedVideos.records().size()); }
    QString countText() const;
    QString headerTitle() const;
    // "play.rectangle" for a playlist imported from the video service, else "music.note.list".
    Q_INVOKABLE QString playlistSymbol(const QString &playlistId) const;

    bool showNewPlaylist() const { return m_showNewPlaylist; }
    void setShowNewPlaylist(bool show);
    QString newPlaylistName() const { return m_newPlaylistName; }
    void setNewPlaylistName(const QString &name);
    bool showYTImport() const { return m_showYTImport; }
    void setShowYTImport(bool show);
    QString ytPlaylistURL() const { return m_ytPlaylistURL; }
    void setYtPlaylistURL(const QString &text);
    bool isImporting() const { return m_isImporting; }
    void setIsImporting(bool importing);
    bool canImport() const { return !m_ytPlaylistURL.isEmpty() && !m_isImporting; }
    bool showImportHint() const { return m_showImportHint; }
    QString importHint() const { return playlistimporttext::notAPlaylist; }
    // Tests pass an importer of their own; the page uses the video service.
    void setPlaylistImporter(PlaylistImporter importer) { m_importPlaylist = std::move(importer); }
    bool showExportSheet() const { return m_showExportSheet; }
    void setShowExportSheet(bool show);
    bool isDragOver() const { return m_isDragOver; }
    void setIsDragOver(bool over);
    bool showRenamePlaylist() const { return m_showRenamePlaylist; }
    void setShowRenamePlaylist(bool show);
    QString renamePlaylistName() const { return m_renamePlaylistName; }
    void setRenamePlaylistName(const QString &name);
    bool canRename() const;
    bool canCreatePlaylist() const;

    // An empty id selects the whole library. Every change reloads the shown videos.
    void selectPlaylist(const QString &selection);

    // Reloads the playlists, the library and the shown videos.
    Q_INVOKABLE void loadLibrary();
    // Refills the shown videos for the selection.
    Q_INVOKABLE void loadDisplayedVideos();
    // Deletes the playlist (its items go, its videos stay); the whole library is
    // selected when it was the selected one. No confirmation is asked.
    Q_INVOKABLE void deletePlaylist(const QString &playlistId);
    // The sort menu's action, for a selected playlist only: "manual" shows the
    // stored order, any other option sorts the shown list and stores it.
    Q_INVOKABLE void applySort(const QString &rawValue);

    // Opens the rename sheet with the playlist's name.
    Q_INVOKABLE void beginRename(const QString &playlistId);
    // Stores the trimmed name on the playlist, closes the sheet and reloads.
    Q_INVOKABLE void commitRename();

    // ---- the video list (librarymodel_videolist.cpp) ----
    // Opens the shown video in the player, also the one already open, and asks to close the page.
    Q_INVOKABLE void openVideo(int row);
    // "Add to Playlist": appends the video, also when the playlist holds it already.
    Q_INVOKABLE void addVideoToPlaylist(const QString &playlistId, const QString &videoId);
    // "Remove from Playlist": every item of the video in the selected playlist goes.
    Q_INVOKABLE void removeVideoFromPlaylist(const QString &videoId);
    // A drag in the list: the rows land before `toRow` (a row before the move) and
    // the playlist's order is stored. Only a selected playlist can be reordered.
    Q_INVOKABLE void moveVideos(const QList<int> &fromRows, int toRow);
    // Adds the media files among `urls`, in drop order, to the library and to the
    // selected playlist, then reloads once. Other addresses and files are skipped.
    Q_INVOKABLE void addDroppedFiles(const QList<QUrl> &urls);
    // The New Playlist sheet's buttons.
    Q_INVOKABLE void createPlaylist();
    Q_INVOKABLE void cancelNewPlaylist();

    // ---- the playlist import sheet (librarymodel_import.cpp) ----
    // "Import": starts the import of the playlist in the field and returns at once;
    // text without a playlist id shows the hint instead.
    Q_INVOKABLE void startPlaylistImport();
    // "Cancel": closes the sheet; a running import goes on unseen.
    Q_INVOKABLE void cancelPlaylistImport();

    // The pack entries, which the pack commands connect.
    Q_INVOKABLE void requestPackOpen() { emit packOpenRequested(); }
    Q_INVOKABLE void requestPlaylistPackExport(const QString &playlistId);
    Q_INVOKABLE void requestExportSheet();
    // A video's "Export as Quillora Pack…".
    Q_INVOKABLE void requestVideoPackExport(int row);

signals:
    void playerChanged();
    void playlistsChanged();
    void allVideosChanged();
    void selectedPlaylistIdChanged();
    void displayedVideosChanged();
    void headerTitleChanged();
    void showNewPlaylistChanged();
    void newPlaylistNameChanged();
    void showYTImportChanged();
    void ytPlaylistURLChanged();
    void isImportingChanged();
    void canImportChanged();
    void showImportHintChanged();
    // An import ended without a playlist; the page shows the alert.
    void playlistImportFailed(const QString &title, const QString &informativeText);
    void showExportSheetChanged();
    void isDragOverChanged();
    void showRenamePlaylistChanged();
    void renamePlaylistNameChanged();

    // "Open Quillora Pack…" of the sidebar's toolbar.
    void packOpenRequested();
    // A playlist's "Export as Quillora Pack…".
    void playlistPackExportRequested(const QString &playlistId, const QString &name);
    // The header's "Export…": the shown videos, with the header as the suggested name.
    void exportSheetRequested(const std::vector<quillora::Video> &videos, const QString &suggestedName);
    // A video's "Export as Quillora Pack…": the one id, with the video's title as the suggested name.
    void videosPackExportRequested(const QStringList &videoIds, const QString &suggestedName);
    // A video was handed to the player; the page closes.
    void dismissRequested();

private:
    QString selectedPlaylistIdValue() const { return m_selectedPlaylistId.value_or(QString()); }
    QAbstractListModel *playlistsModel() { return &m_playlists; }
    QAbstractListModel *displayedVideosModel() { return &m_displayedVideos; }
    QAbstractListModel *sortOptionsModel() { return &m_sortOptions; }
    const Playlist *findPlaylist(const QString &playlistId) const;
    void setDisplayedVideos(std::vector<Video> videos);
    void addDroppedFile(const QUrl &url);
    void setShowImportHint(bool show);
    QCoro::Task<> runPlaylistImport(QString playlistId);
    // None once the player is gone.
    VideoOpener *opener() const { return m_player ? m_opener : nullptr; }

    AppDatabase &m_database;
    QPointer<QObject> m_player;
    VideoOpener *m_opener = nullptr;
    QCollator m_collator;
    RecordListModel<Playlist> m_playlists;
    std::vector<Video> m_allVideos;
    std::optional<QString> m_selectedPlaylistId;
    RecordListModel<Video> m_displayedVideos;
    SortOptionListModel m_sortOptions;
    bool m_showNewPlaylist = false;
    QString m_newPlaylistName;
    bool m_showYTImport = false;
    QString m_ytPlaylistURL;
    bool m_isImporting = false;
    bool m_showImportHint = false;
    PlaylistImporter m_importPlaylist;
    bool m_showExportSheet = false;
    bool m_isDragOver = false;
    bool m_showRenamePlaylist = false;
    QString m_renamePlaylistName;
    QString m_renamePlaylistId;
};

} // namespace quillora
