#pragma once

#include "app/exportmenu.h"
#include "app/openfilepanel.h"
#include "app/quilloraapp.h"
#include "app/sessionwindowopener.h"
#include "player/playerviewmodel.h"
#include "player/videosource.h"
#include "player/webplayer/youtubeinputdialogmodel.h"
#include "store/record.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillora {

class AppEvents;
class ExtractionPipeline;

// What the main window works with: the application's events and player model, the
// window's brief generator (made the first time it is needed) and the open panel.
struct MainWindowCollaborators {
    AppEvents &events;
    PlayerViewModel &viewModel;
    std::function<std::unique_ptr<ExtractionPipeline>()> makePipeline;
    std::unique_ptr<OpenFilePanel> openPanel;
    // The export area's own when none are given.
    std::unique_ptr<VideoExporters> exporters = {};
    ExportMenuDialogs exportDialogs = {};
    // None until the recording area provides the meeting-session window.
    std::unique_ptr<SessionWindowOpener> sessionWindow = {};
    // Starts transcription of the open item after a session with sound; the player
    // model's own when none is given.
    std::function<void()> transcribe = {};
    // Where session notes are stored; the shared store when none is given.
    AppDatabase *database = nullptr;
    // Stores a playlist pasted into the video-service dialog; the library's own when
    // none is given.
    YouTubeInputDialogModel::PlaylistImporter importPlaylist = {};
};

// The state of one main window and its handlers: which pages are presented, the
// side panel's tab and width, theater mode, the note input, the video-service
// dialog's text, and what the window derives from the open item (title, caption,
// brief, player area). The window's views and its key handler read this one
// object. Made by the window's QML (which sets `app`) or by a test with its own
// collaborators; lives on the GUI thread as long as the window's content.
class MainWindowController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillora::QuilloraApp *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(quillora::PlayerViewModel *viewModel READ viewModel NOTIFY appChanged)
    Q_PROPERTY(QObject *extractionPipeline READ extractionPipelineObject NOTIFY appChanged)
    // The window that shows this content: its key presses are the ones the player keys read.
    Q_PROPERTY(QWindow *window READ window WRITE setWindow NOTIFY windowChanged)

    Q_PROPERTY(QString noteText READ noteText WRITE setNoteText NOTIFY noteTextChanged)
    Q_PROPERTY(bool isDragOver READ isDragOver WRITE setIsDragOver NOTIFY isDragOverChanged)
    Q_PROPERTY(bool showLibrary READ showLibrary WRITE setShowLibrary NOTIFY showLibraryChanged)
    Q_PROPERTY(bool showSearch READ showSearch WRITE setShowSearch NOTIFY showSearchChanged)
    Q_PROPERTY(bool showYouTubeInput READ showYouTubeInput WRITE setShowYouTubeInput NOTIFY showYouTubeInputChanged)
    // The video-service dialog's state and verbs; its flag follows `showYouTubeInput`.
    Q_PROPERTY(quillora::YouTubeInputDialogModel *youTubeInputDialog READ youTubeInputDialog NOTIFY appChanged)
    Q_PROPERTY(bool showSettings READ showSettings WRITE setShowSettings NOTIFY showSettingsChanged)
    Q_PROPERTY(bool showSynthesis READ showSynthesis WRITE setShowSynthesis NOTIFY showSynthesisChanged)
    Q_PROPERTY(bool showGraph READ showGraph WRITE setShowGraph NOTIFY showGraphChanged)
    Q_PROPERTY(bool showLiveMonitor READ showLiveMonitor WRITE setShowLiveMonitor NOTIFY showLiveMonitorChanged)
    // 0 Notes, 1 Transcript, 2 Brief, 3 Chat.
    Q_PROPERTY(int rightPanelTab READ rightPanelTab WRITE setRightPanelTab NOTIFY rightPanelTabChanged)
    Q_PROPERTY(double rightPanelWidth READ rightPanelWidth WRITE setRightPanelWidth NOTIFY rightPanelWidthChanged)
    Q_PROPERTY(bool isTheaterMode READ isTheaterMode WRITE setIsTheaterMode NOTIFY isTheaterModeChanged)
    Q_PROPERTY(bool noteFieldFocused READ noteFieldFocused WRITE setNoteFieldFocused NOTIFY noteFieldFocusedChanged)
    Q_PROPERTY(bool isImportingPlaylist READ isImportingPlaylist WRITE setIsImportingPlaylist NOTIFY
                   isImportingPlaylistChanged)
    Q_PROPERTY(double noteInputHeight READ noteInputHeight WRITE setNoteInputHeight NOTIFY noteInputHeightChanged)

    Q_PROPERTY(bool hasOpenVideo READ hasOpenVideo NOTIFY titleChanged)
    Q_PROPERTY(QString displayTitle READ displayTitle NOTIFY titleChanged)
    // The toolbar title's tooltip: the whole title, extension included.
    Q_PROPERTY(QString fullTitle READ fullTitle NOTIFY titleChanged)
    Q_PROPERTY(quillora::MainWindowController::PlayerArea playerArea READ playerArea NOTIFY playerAreaChanged)
    // The title the audio placeholder shows.
    Q_PROPERTY(QString audioTitle READ audioTitle NOTIFY titleChanged)
    // The caption line: shown while captions are on and a segment covers the position.
    Q_PROPERTY(bool showsCaption READ showsCaption NOTIFY captionChanged)
    Q_PROPERTY(QString currentCaptionText READ currentCaptionTextValue NOTIFY captionChanged)
    // The missing-file alert: shown while the model names a library video whose file
    // cannot be read.
    Q_PROPERTY(bool showsMissingFileAlert READ showsMissingFileAlert NOTIFY missingFileChanged)
    Q_PROPERTY(QString missingFileMessage READ missingFileMessage NOTIFY missingFileChanged)
    // The brief of the open video as the window shows it; null when there is none.
    Q_PROPERTY(QVariant displayedBrief READ displayedBriefValue NOTIFY displayedBriefChanged)
    Q_PROPERTY(quillora::ExportMenu *exportMenu READ exportMenu CONSTANT)
    // "Record Session" needs the meeting-session window.
    Q_PROPERTY(bool canRecordSession READ canRecordSession CONSTANT)

public:
    enum class PlayerArea { Home, WebPlayer, AudioPlaceholder, VideoPlayer };
    Q_ENUM(PlayerArea)

    static constexpr double minimumPanelWidth = 250;
    static constexpr double maximumPanelWidth = 600;
    static constexpr double minimumNoteInputHeight = 40;
    static constexpr double maximumNoteInputHeight = 200;

    explicit MainWindowController(QObject *parent = nullptr);
    MainWindowController(MainWindowCollaborators collaborators, QObject *parent = nullptr);
    ~MainWindowController() override;

    // ---- the window's rules, for any item ----
    static QString displayTitle(const std::optional<Video> &video);
    static PlayerArea playerAreaFor(const VideoSource &source);
    // The text of the first segment, in list order, that covers `seconds`: started at
    // or before it and ending after it.
    static std::optional<QString> captionAt(const std::vector<TranscriptSegment> &segments, double seconds);
    // The file a drop opens: the first URL only, when it is a local file with a
    // video or audio extension. An address from a browser never counts as a file.
    static std::optional<QUrl> droppedMediaFile(const QList<QUrl> &urls);
    // The missing-file alert's message for the video titled `title`.
    static QString missingFileMessage(const QString &title);
    // The alert's message when the picked file is already the library video `otherTitle`.
    static QString fileAlreadyInLibraryMessage(const QString &fileName, const QString &otherTitle);
    // The open panel's filter: the video and audio extensions, plus MPEG program streams.
    static QStringList mediaNameFilters();

    QuilloraApp *app() const { return m_app.data(); }
    void setApp(QuilloraApp *app);
    PlayerViewModel *viewModel() const { return m_viewModel.data(); }
    QWindow *window() const { return m_window.data(); }
    void setWindow(QWindow *window);
    // Made on first use and kept for the window's life.
    ExtractionPipeline &extractionPipeline();

    QString noteText() const { return m_noteText; }
    void setNoteText(const QString &text);
    bool isDragOver() const { return m_isDragOver; }
    void setIsDragOver(bool over);
    bool showLibrary() const { return m_showLibrary; }
    void setShowLibrary(bool show);
    bool showSearch() const { return m_showSearch; }
    void setShowSearch(bool show);
    bool showYouTubeInput() const { return m_showYouTubeInput; }
    void setShowYouTubeInput(bool show);
    YouTubeInputDialogModel *youTubeInputDialog() const { return m_youTubeInputDialog.get(); }
    bool showSettings() const { return m_showSettings; }
    void setShowSettings(bool show);
    bool showSynthesis() const { return m_showSynthesis; }
    void setShowSynthesis(bool show);
    bool showGraph() const { return m_showGraph; }
    void setShowGraph(bool show);
    bool showLiveMonitor() const { return m_showLiveMonitor; }
    void setShowLiveMonitor(bool show);
    int rightPanelTab() const { return m_rightPanelTab; }
    void setRightPanelTab(int tab);
    double rightPanelWidth() const { return m_rightPanelWidth; }
    // Kept between 250 and 600 points.
    void setRightPanelWidth(double width);
    bool isTheaterMode() const { return m_isTheaterMode; }
    void setIsTheaterMode(bool theater);
    bool noteFieldFocused() const { return m_noteFieldFocused; }
    void setNoteFieldFocused(bool focused);
    bool isImportingPlaylist() const { return m_isImportingPlaylist; }
    void setIsImportingPlaylist(bool importing);
    double noteInputHeight() const { return m_noteInputHeight; }
    void setNoteInputHeight(double height);

    bool hasOpenVideo() const { return m_viewModel && m_viewModel->currentVideo().has_value(); }
    QString displayTitle() const;
    QString fullTitle() const;
    PlayerArea playerArea() const { return m_playerArea; }
    QString audioTitle() const;
    bool showsCaption() const;
    const std::optional<QString> &currentCaptionText() const { return m_currentCaptionText; }
    std::optional<Brief> displayedBrief() const;
    bool showsMissingFileAlert() const;
    QString missingFileMessage() const;
    ExportMenu *exportMenu() const { return m_exportMenu.get(); }
    bool canRecordSession() const { return m_sessionWindow != nullptr; }

    // ---- lifecycle ----
    // The window's content came on screen: the first time in the process the key
    // handler is installed and, once the window shows, each recording a killed run
    // left is offered; then the theme styles every window and a file that arrived
    // before the window existed is opened (and is no longer pending).
    Q_INVOKABLE void handleMainWindowAppear();
    // The window's content went away: the local player pauses and lets go of its item.
    Q_INVOKABLE void handleMainWindowDisappear();
    // "openVideoFile": the file opens at once.
    void handleOpenVideoFile(const QUrl &url);

    // ---- actions ----
    // The side panel's resize handle moved `translation` points to the right since
    // it last moved; dragging left widens the panel.
    Q_INVOKABLE void resizeSidePanel(double translation);
    // The note input's handle moved `translation` points down since it last moved;
    // dragging up makes the input taller, from 40 to 200 points.
    Q_INVOKABLE void resizeNoteInput(double translation);
    Q_INVOKABLE void toggleTheaterMode();
    // A drop on the player column: accepted when it holds at least one URL; a media
    // file opens on the next turn of the event loop.
    Q_INVOKABLE bool handleDrop(const QList<QUrl> &urls);
    // "Open Video" and "Pick file…": the open panel, then the chosen file opens.
    Q_INVOKABLE void openVideoFilePanel();
    // "Pick file…" of the missing-file alert: the alert closes, then the open panel
    // runs and the picked file becomes the open video's file. A file that is already
    // another library video brings the alert back saying so.
    Q_INVOKABLE void pickMissingFile();
    // The missing-file alert closed by any other means.
    Q_INVOKABLE void dismissMissingFileAlert();
    // "Close Video": back to the home view, the Notes tab and an empty note input.
    Q_INVOKABLE void closeVideoAction();
    // The note input's text, without horizontal white space at its ends, becomes a
    // note at the current position and the input empties; a blank text does nothing.
    Q_INVOKABLE void saveNote();
    // "Record Session": the meeting-session window, whose saved sessions come to
    // handleSessionResult.
    Q_INVOKABLE void openSessionWindow();
    void handleSessionResult(const SessionResult &result);

signals:
    void appChanged();
    void windowChanged();
    void noteTextChanged();
    void isDragOverChanged();
    void showLibraryChanged();
    void showSearchChanged();
    void showYouTubeInputChanged();
    void showSettingsChanged();
    void showSynthesisChanged();
    void showGraphChanged();
    void showLiveMonitorChanged();
    void rightPanelTabChanged();
    void rightPanelWidthChanged();
    void isTheaterModeChanged();
    void noteFieldFocusedChanged();
    void isImportingPlaylistChanged();
    void noteInputHeightChanged();
    void titleChanged();
    void playerAreaChanged();
    void captionChanged();
    void displayedBriefChanged();
    void missingFileChanged();

private:
    template <typename T>
    void assign(T &field, const T &value, void (MainWindowController::*changed)());

    void attach(AppEvents *events, PlayerViewModel *viewModel);
    void detach();
    void attachYouTubeInputDialog(PlayerViewModel &viewModel);
    QObject *extractionPipelineObject();
    QString currentCaptionTextValue() const { return m_currentCaptionText.value_or(QString()); }
    QVariant displayedBriefValue() const;

    void onCurrentVideoChanged();
    void updatePlayerArea();
    void updateCaption();
    void open(const QUrl &file);
    // "Save Session" saves it and it comes to handleSessionResult, "Discard" removes
    // it, "Not Now" leaves it for the next start; a failed save says why.
    QCoro::Task<> offerUnfinishedSessions();

    QPointer<QuilloraApp> m_app;
    QPointer<QWindow> m_window;
    QPointer<AppEvents> m_events;
    QPointer<PlayerViewModel> m_viewModel;
    std::function<std::unique_ptr<ExtractionPipeline>()> m_makePipeline;
    std::unique_ptr<OpenFilePanel> m_openPanel;
    std::unique_ptr<ExtractionPipeline> m_pipeline;
    std::unique_ptr<ExportMenu> m_exportMenu;
    std::unique_ptr<SessionWindowOpener> m_sessionWindow;
    std::function<void()> m_transcribe;
    AppDatabase *m_database = nullptr;
    YouTubeInputDialogModel::PlaylistImporter m_importPlaylist;
    // Made for each player model the window is attached to.
    std::unique_ptr<YouTubeInputDialogModel> m_youTubeInputDialog;
    QList<QMetaObject::Connection> m_connections;

    bool m_unfinishedSessionsOffered = false;
    QString m_noteText;
    bool m_isDragOver = false;
    bool m_showLibrary = false;
    bool m_showSearch = false;
    bool m_showYouTubeInput = false;
    bool m_showSettings = false;
    bool m_showSynthesis = false;
    bool m_showGraph = false;
    bool m_showLiveMonitor = false;
    int m_rightPanelTab = 0;
    double m_rightPanelWidth = 350;
    bool m_isTheaterMode = false;
    bool m_noteFieldFocused = false;
    bool m_isImportingPlaylist = false;
    double m_noteInputHeight = 40;

    PlayerArea m_playerArea = PlayerArea::Home;
    std::optional<QString> m_currentCaptionText;
    // The open video's id as last seen, to tell a change of video from a redraw.
    std::optional<QString> m_openVideoId;
    // Why the last picked file was refused; the alert shows it until it closes.
    QString m_relinkRefusal;
};

} // namespace quillora
