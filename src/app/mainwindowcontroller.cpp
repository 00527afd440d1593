/*
 * Holds the main window's state and links the player model, the application's events, the brief
 * pipeline, the export menu and the dialogs. attach() binds one events object and one player
 * model, and detach() undoes that before another pair is bound. Signals from the model then
 * refresh cached values such as the player area, the caption and the open video's id, while
 * setters go through assign(), which emits only on a real change. Files to open meet in open();
 * the brief that is shown and exported comes from displayedBrief().
 */
#include "app/mainwindowcontroller.h"

#include "ai/brief/extractionpipeline.h"
#include "app/appevents.h"
#include "app/mainwindowkeyhandler.h"
#include "app/desktopsessionwindow.h"
#include "app/sessionresulthandler.h"
#include "app/quilloraapp.h"
#include "base/storagefolders.h"
#include "base/trimming.h"
#include "library/playlistimport.h"
#include "player/playerviewmodel.h"
#include "ui/recordvariant.h"
#include "ui/thememanager.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

namespace quillora {

MainWindowController::MainWindowController(QObject *parent)
    : QObject(parent),
      m_makePipeline([] { return std::make_unique<ExtractionPipeline>(); }),
      m_openPanel(std::make_unique<DialogOpenFilePanel>()),
      m_exportMenu(std::make_unique<ExportMenu>(makeDesktopVideoExporters(), makeDesktopExportMenuDialogs(),
                                                [this] { return displayedBrief(); })),
      m_sessionWindow(std::make_unique<DesktopSessionWindow>(this)),
      m_importPlaylist(defaultPlaylistImporter())
{
}

// Missing exporters and a missing playlist importer fall back to the desktop defaults, and export
// dialogs without a feedback member are replaced as a whole set. The pipeline factory and the open
// panel have no fallback here and are called unchecked later, so the caller must supply them.
MainWindowController::MainWindowController(MainWindowCollaborators collaborators, QObject *parent)
    : QObject(parent), m_makePipeline(std::move(collaborators.makePipeline)), m_openPanel(std::move(collaborators.openPanel)),
      m_exportMenu(std::make_unique<ExportMenu>(
          collaborators.exporters ? std::move(collaborators.exporters) : makeDesktopVideoExporters(),
          collaborators.exportDialogs.feedback ? std::move(collaborators.exportDialogs) : makeDesktopExportMenuDialogs(),
          [this] { return displayedBrief(); })),
      m_sessionWindow(std::move(collaborators.sessionWindow)), m_transcribe(std::move(collaborators.transcribe)),
      m_database(collaborators.database),
      m_importPlaylist(collaborators.importPlaylist ? std::move(collaborators.importPlaylist)
                                                    : defaultPlaylistImporter())
{
    // Runs in the body because attach() already uses the export menu, the database pointer and the
    // playlist importer.
    attach(&collaborators.events, &collaborators.viewModel);
}

MainWindowController::~MainWindowController() = default;

// ---- the window's rules ----

QString MainWindowController::displayTitle(const std::optional<Video> &video)
{
    if (!video)
        return QStringLiteral("Quillora");
    // Exact case, one extension only: "clip.Mp4" stays whole, "a.mov.mp4" becomes "a.mov".
    static const char *const extensions[] = {"mp4", "mov", "m4v",  "avi", "mkv", "webm", "MP4", "MOV", "mp3",
                                             "m4a", "m4b", "aac",  "flac", "wav", "aiff", "aif", "MP3"};
    for (const char *extension : extensions) {
        // The dot belongs to the suffix, so a title "mymp4" stays whole, while a title that is
        // only ".mp4" becomes empty.
        const QString suffix = QLatin1Char('.') + QLatin1String(extension);
        if (video->title.endsWith(suffix))
            return video->title.chopped(suffix.size());
    }
    return video->title;
}

MainWindowController::PlayerArea MainWindowController::playerAreaFor(const VideoSource &source)
{
    switch (source.kind()) {
    case VideoSource::Kind::None:
        return PlayerArea::Home;
    case VideoSource::Kind::YouTube:
        return PlayerArea::WebPlayer;
    case VideoSource::Kind::Local:
        break;
    }
    // The suffix is what follows the last dot, in lower case: "/a/Talk.One.MP3" is looked up as
    // "mp3". Whatever the audio list lacks, a file without an extension for instance, goes to the
    // video player.
    const QString extension = QFileInfo(source.url().path()).suffix().toLower();
    return audioFileExtensions().contains(extension) ? PlayerArea::AudioPlaceholder : PlayerArea::VideoPlayer;
}

std::optional<QString> MainWindowController::captionAt(const std::vector<TranscriptSegment> &segments, double seconds)
{
    // The start is inclusive and the end exclusive, so adjoining segments never both match: at 4.0
    // seconds a 2.0–4.0 segment is over and a 4.0–6.0 one covers. If segments overlap, the earlier
    // one in the list wins, and in a gap there is no caption.
    const auto covering = std::find_if(segments.begin(), segments.end(), [seconds](const TranscriptSegment &segment) {
        return segment.startSeconds <= seconds && segment.endSeconds > seconds;
    });
    if (covering == segments.end())
        return std::nullopt;
    return covering->text;
}

std::optional<QUrl> MainWindowController::droppedMediaFile(const QList<QUrl> &urls)
{
    // Only the first URL counts: an unsupported first file hides a supported second one.
    if (urls.isEmpty() || !urls.constFirst().isLocalFile())
        return std::nullopt;
    const QUrl &file = urls.constFirst();
    const QString extension = QFileInfo(file.toLocalFile()).suffix().toLower();
    if (!videoFileExtensions().contains(extension) && !audioFileExtensions().contains(extension))
        return std::nullopt;
    return file;
}

QString MainWindowController::missingFileMessage(const QString &title)
{
    return title
        + QStringLiteral(" is no longer where it was: it may have been moved or renamed, or it is on a drive that is "
                         "not mounted. Pick the file again — your notes, transcript, and brief stay attached.");
}

QString MainWindowController::fileAlreadyInLibraryMessage(const QString &fileName, const QString &otherTitle)
{
    return fileName + QStringLiteral(" is already in your library as \u201c") + otherTitle
        + QStringLiteral("\u201d. Nothing was changed: pick this video's own file, or open that video from the "
                         "Library.");
}

QStringList MainWindowController::mediaNameFilters()
{
    // Both letter cases: the desktop's file dialogs match patterns case-sensitively.
    static const char *const extensions[] = {"mp4", "mov", "m4v", "avi", "mkv", "webm", "mpg",  "mpeg",
                                             "mp3", "m4a", "m4b", "aac", "flac", "wav", "aiff", "aif"};
    // One filter holds all patterns, two for each of the 16 extensions, so 32 in total. A
    // mixed-case name such as "clip.Mp4" matches neither "*.mp4" nor "*.MP4" in a case-sensitive
    // dialog.
    QStringList patterns;
    for (const char *extension : extensions) {
        patterns << QStringLiteral("*.") + QLatin1String(extension);
        patterns << QStringLiteral("*.") + QString::fromLatin1(extension).toUpper();
    }
    return {QStringLiteral("Video and audio files (%1)").arg(patterns.join(QLatin1Char(' ')))};
}

// ---- collaborators ----

void MainWindowController::setApp(QuilloraApp *app)
{
    if (m_app == app)
        return;
    // The old player's connections must go before the new pair is stored; otherwise its signals
    // would still run handlers that read the new m_viewModel. A null app leaves the controller
    // detached, and its actions then skip the player.
    detach();
    m_app = app;
    if (m_app)
        attach(m_app->events(), &m_app->player());
    emit appChanged();
}

void MainWindowController::detach()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_events.clear();
    m_viewModel.clear();
    m_exportMenu->setViewModel(nullptr);
    // The dialog's own connections are not in m_connections; destroying the dialog ends them.
    m_youTubeInputDialog.reset();
}

// Both pointers must be non-null, as the model is dereferenced at once. Call detach() before
// attaching a second pair, or the first pair's connections stay live beside the new ones.
void MainWindowController::attach(AppEvents *events, PlayerViewModel *viewModel)
{
    m_events = events;
    m_viewModel = viewModel;
    m_connections << connect(events, &AppEvents::openVideoFile, this, &MainWindowController::handleOpenVideoFile);
    m_connections << connect(viewModel, &PlayerViewModel::currentVideoChanged, this,
                             &MainWindowController::onCurrentVideoChanged);
    m_connections << connect(viewModel, &PlayerViewModel::videoSourceChanged, this,
                             &MainWindowController::updatePlayerArea);
    // Either change can move the caption: a new transcript at the same time, or a new time in the
    // same transcript.
    for (auto changed : {&PlayerViewModel::transcriptChanged, &PlayerViewModel::currentTimeChanged})
        m_connections << connect(viewModel, changed, this, &MainWindowController::updateCaption);
    m_connections << connect(viewModel, &PlayerViewModel::showCaptionsChanged, this,
                             &MainWindowController::captionChanged);
    m_connections << connect(viewModel, &PlayerViewModel::savedBriefChanged, this,
                             &MainWindowController::displayedBriefChanged);
    m_connections << connect(viewModel, &PlayerViewModel::missingBookmarkVideoTitleChanged, this,
                             &MainWindowController::missingFileChanged);
    // Records the video that is already open, so a later currentVideoChanged for the same id is
    // not taken for a switch.
    m_openVideoId = viewModel->currentVideo() ? std::optional(viewModel->currentVideo()->id) : std::nullopt;
    m_exportMenu->setViewModel(viewModel);
    attachYouTubeInputDialog(*viewModel);
    // Signals report later changes only, so the state the model already has is read once here.
    updatePlayerArea();
    updateCaption();
}

void MainWindowController::attachYouTubeInputDialog(PlayerViewModel &viewModel)
{
    m_youTubeInputDialog = std::make_unique<YouTubeInputDialogModel>(
        viewModel, m_database ? *m_database : AppDatabase::shared(), m_importPlaylist);
    // Set before the connections below exist, so this first copy does not echo back into the
    // controller.
    m_youTubeInputDialog->setShowYouTubeInput(m_showYouTubeInput);
    // The dialog closes itself once it opened or imported what was pasted.
    YouTubeInputDialogModel *dialog = m_youTubeInputDialog.get();
    connect(dialog, &YouTubeInputDialogModel::showYouTubeInputChanged, this,
            [this, dialog] { setShowYouTubeInput(dialog->showYouTubeInput()); });
    connect(dialog, &YouTubeInputDialogModel::isImportingPlaylistChanged, this,
            [this, dialog] { setIsImportingPlaylist(dialog->isImportingPlaylist()); });
}

// Creates the pipeline on first use and keeps it for the controller's life, even across setApp().
// Code that only wants to know about an existing pipeline tests m_pipeline instead, so that asking
// does not create one.
ExtractionPipeline &MainWindowController::extractionPipeline()
{
    if (!m_pipeline) {
        m_pipeline = m_makePipeline();
        connect(m_pipeline.get(), &ExtractionPipeline::currentBriefChanged, this,
                &MainWindowController::displayedBriefChanged);
    }
    return *m_pipeline;
}

QObject *MainWindowController::extractionPipelineObject() { return &extractionPipeline(); }

// ---- state ----

template <typename T>
void MainWindowController::assign(T &field, const T &value, void (MainWindowController::*changed)())
{
    // Equal values stop here without a signal, which keeps two-way links from notifying in
    // circles. The field is written before the signal, so listeners read the new value.
    if (field == value)
        return;
    field = value;
    emit(this->*changed)();
}

void MainWindowController::setNoteText(const QString &text) { assign(m_noteText, text, &MainWindowController::noteTextChanged); }
void MainWindowController::setIsDragOver(bool over) { assign(m_isDragOver, over, &MainWindowController::isDragOverChanged); }
void MainWindowController::setShowLibrary(bool show) { assign(m_showLibrary, show, &MainWindowController::showLibraryChanged); }
void MainWindowController::setShowSearch(bool show) { assign(m_showSearch, show, &MainWindowController::showSearchChanged); }
// The controller's field is assigned before the dialog is told. When the dialog's change signal
// calls back in here, the value is already equal and no second notification goes out.
void MainWindowController::setShowYouTubeInput(bool show)
{
    assign(m_showYouTubeInput, show, &MainWindowController::showYouTubeInputChanged);
    if (m_youTubeInputDialog)
        m_youTubeInputDialog->setShowYouTubeInput(show);
}
void MainWindowController::setShowSettings(bool show) { assign(m_showSettings, show, &MainWindowController::showSettingsChanged); }
void MainWindowController::setShowSynthesis(bool show)
{
    assign(m_showSynthesis, show, &MainWindowController::showSynthesisChanged);
}
void MainWindowController::setShowGraph(bool show) { assign(m_showGraph, show, &MainWindowController::showGraphChanged); }
void MainWindowController::setShowLiveMonitor(bool show)
{
    assign(m_showLiveMonitor, show, &MainWindowController::showLiveMonitorChanged);
}
void MainWindowController::setRightPanelTab(int tab) { assign(m_rightPanelTab, tab, &MainWindowController::rightPanelTabChanged); }
// The limits are applied here, so resizeSidePanel() can pass a raw difference: a 400 wide panel
// moved by +30 asks for 370. A drag beyond a limit that the panel already sits at changes nothing
// and emits nothing.
void MainWindowController::setRightPanelWidth(double width)
{
    assign(m_rightPanelWidth, std::clamp(width, minimumPanelWidth, maximumPanelWidth),
           &MainWindowController::rightPanelWidthChanged);
}
void MainWindowController::setIsTheaterMode(bool theater)
{
    assign(m_isTheaterMode, theater, &MainWindowController::isTheaterModeChanged);
}
void MainWindowController::setNoteFieldFocused(bool focused)
{
    assign(m_noteFieldFocused, focused, &MainWindowController::noteFieldFocusedChanged);
}
void MainWindowController::setIsImportingPlaylist(bool importing)
{
    assign(m_isImportingPlaylist, importing, &MainWindowController::isImportingPlaylistChanged);
}
// Stores the height as given; resizeNoteInput() applies the limits before it calls this.
void MainWindowController::setNoteInputHeight(double height)
{
    assign(m_noteInputHeight, height, &MainWindowController::noteInputHeightChanged);
}

// ---- derived values ----

QString MainWindowController::displayTitle() const
{
    return displayTitle(m_viewModel ? m_viewModel->currentVideo() : std::nullopt);
}

QString MainWindowController::fullTitle() const
{
    return m_viewModel && m_viewModel->currentVideo() ? m_viewModel->currentVideo()->title : QStringLiteral("Quillora");
}

QString MainWindowController::audioTitle() const
{
    if (!m_viewModel)
        return {};
    if (m_viewModel->currentVideo())
        return displayTitle(m_viewModel->currentVideo());
    // With a source but no current video, the file name is shown with its extension, where
    // displayTitle() would give the application's name.
    return m_viewModel->videoSource().url().fileName();
}

bool MainWindowController::showsCaption() const
{
    // The test is whether a segment covers the current time, not whether it has text: a covering
    // segment with empty text still counts.
    return m_viewModel && m_viewModel->showCaptions() && m_currentCaptionText;
}

std::optional<Brief> MainWindowController::displayedBrief() const
{
    if (!m_viewModel)
        return std::nullopt;
    // A generation still running for the previous video may publish its brief after
    // this one opened; that brief is never shown, chatted about or exported as this one's.
    const auto &video = m_viewModel->currentVideo();
    // The ids must match: with video B open and a pipeline brief for A, the saved brief is
    // returned. The same happens when no video is open.
    if (m_pipeline && m_pipeline->currentBrief() && video && m_pipeline->currentBrief()->videoId == video->id)
        return m_pipeline->currentBrief();
    return m_viewModel->savedBrief();
}

bool MainWindowController::showsMissingFileAlert() const
{
    return m_viewModel && m_viewModel->missingBookmarkVideoTitle().has_value();
}

QString MainWindowController::missingFileMessage() const
{
    if (!showsMissingFileAlert())
        return QString();
    // One alert carries two texts. A refusal left by pickMissingFile() takes precedence over the
    // general message until dismissMissingFileAlert() clears it.
    return m_relinkRefusal.isEmpty() ? missingFileMessage(*m_viewModel->missingBookmarkVideoTitle()) : m_relinkRefusal;
}

QVariant MainWindowController::displayedBriefValue() const { return toVariant(displayedBrief()); }

void MainWindowController::onCurrentVideoChanged()
{
    const auto &video = m_viewModel->currentVideo();
    const std::optional<QString> id = video ? std::optional(video->id) : std::nullopt;
    // The signal can arrive while the same video stays open, and the pipeline's brief must survive
    // that. Only a different id, or a change to or from no video, counts as a switch.
    if (id != m_openVideoId) {
        m_openVideoId = id;
        if (m_pipeline)
            m_pipeline->forgetBriefOnShow();
    }
    // Emitted even when the id is unchanged, since the video's title or brief may differ.
    emit titleChanged();
    emit displayedBriefChanged();
}

void MainWindowController::updatePlayerArea()
{
    assign(m_playerArea, playerAreaFor(m_viewModel->videoSource()), &MainWindowController::playerAreaChanged);
    // Emitted even when the area stays the same: going from one audio file to another keeps
    // AudioPlaceholder, but audioTitle() can change with the source.
    emit titleChanged();
}

void MainWindowController::updateCaption()
{
    // Runs at every time change, yet emits only when the text differs: moving from 1.0 to 1.5
    // seconds inside one segment is silent.
    assign(m_currentCaptionText, captionAt(m_viewModel->transcript(), m_viewModel->currentTime()),
           &MainWindowController::captionChanged);
}

// ---- lifecycle ----

void MainWindowController::setWindow(QWindow *window)
{
    if (m_window == window)
        return;
    m_window = window;
    emit windowChanged();
}

void MainWindowController::handleMainWindowAppear()
{
    MainWindowKeyHandler::installOnce(*this);
    ThemeManager::shared().applyToWindows();
    // The key handler and the theme do not depend on an attached application; only the pending
    // file does.
    if (!m_events)
        return;
    const QUrl pending = m_events->takePendingOpenURL();
    if (!pending.isEmpty())
        open(pending);
}

// Stops playback and empties the player's source. Unlike closeVideoAction(), it does not call
// closeVideo() and leaves the note draft, the selected tab and the pipeline's brief alone.
void MainWindowController::handleMainWindowDisappear()
{
    if (!m_viewModel)
        return;
    m_viewModel->player().pause();
    m_viewModel->player().setSource(QUrl());
}

void MainWindowController::handleOpenVideoFile(const QUrl &url)
{
    if (url.isEmpty())
        return;
    // A file still pending is opened here; a later appearance must not reopen it.
    if (m_events)
        m_events->markOpened(url);
    open(url);
}

// Pending, requested, dropped and picked files all end here, and without a player model the file
// is ignored. A replacement for a missing file does not come this way; pickMissingFile() relinks
// it, so it stays the same video.
void MainWindowController::open(const QUrl &file)
{
    if (m_viewModel)
        m_viewModel->openLocalFile(file);
}

// ---- actions ----

void MainWindowController::resizeSidePanel(double translation) { setRightPanelWidth(m_rightPanelWidth - translation); }

void MainWindowController::resizeNoteInput(double translation)
{
    // A negative translation makes the field taller: a height of 120 moved by -30 asks for 150,
    // which is then held within the limits.
    setNoteInputHeight(std::clamp(m_noteInputHeight - translation, minimumNoteInputHeight, maximumNoteInputHeight));
}

void MainWindowController::toggleTheaterMode() { setIsTheaterMode(!m_isTheaterMode); }

void MainWindowController::saveNote()
{
    const QString body = trimHorizontalWhitespace(m_noteText);
    // Returns before the field is cleared, so a draft that cannot be saved stays where it was
    // typed.
    if (body.isEmpty() || !m_viewModel)
        return;
    m_viewModel->addNote(body);
    setNoteText(QString());
}

bool MainWindowController::handleDrop(const QList<QUrl> &urls)
{
    if (urls.isEmpty())
        return false;
    if (const auto file = droppedMediaFile(urls)) {
        // Opening waits for the event loop, so the drop handler returns first. The URL is captured
        // by value because the local optional is gone by then, and passing this as context cancels
        // the call if the controller is destroyed.
        QTimer::singleShot(0, this, [this, url = *file] { open(url); });
    }
    // Any non-empty drop is reported as handled, even when no file in it is opened.
    return true;
}

void MainWindowController::openVideoFilePanel()
{
    if (const auto file = m_openPanel->chooseFile(QStringLiteral("Open Video"), mediaNameFilters()))
        open(*file);
}

void MainWindowController::pickMissingFile()
{
    if (!m_viewModel)
        return;
    // Read before the alert is dismissed, because dismissing clears the title and a refusal below
    // needs it to bring the alert back.
    const QString title = m_viewModel->missingBookmarkVideoTitle().value_or(QString());
    dismissMissingFileAlert();
    const auto file = m_openPanel->chooseFile(QStringLiteral("Open Video"), mediaNameFilters());
    // Cancelling the panel leaves the alert closed and the video unlinked.
    if (!file)
        return;
    const VideoRelink relink = m_viewModel->relinkCurrentVideo(*file);
    // This outcome has to come with the video that already owns the file, as its title is read
    // unchecked for the message. Other outcomes leave the alert closed.
    if (relink.outcome == VideoRelink::Outcome::AlreadyInLibrary) {
        // The alert comes back saying why, and the video stays as it was.
        m_relinkRefusal = fileAlreadyInLibraryMessage(QFileInfo(file->toLocalFile()).fileName(), relink.video->title);
        // Set after the refusal text: this change makes the alert show again, and
        // missingFileMessage() must already find the reason, or the general message would appear.
        m_viewModel->setProperty("missingBookmarkVideoTitle", title);
    }
}

void MainWindowController::dismissMissingFileAlert()
{
    // Clears the refusal too, so the next missing file starts with the general message.
    m_relinkRefusal.clear();
    if (m_viewModel)
        m_viewModel->setProperty("missingBookmarkVideoTitle", QString());
}

void MainWindowController::closeVideoAction()
{
    if (m_viewModel)
        m_viewModel->closeVideo();
    // The pipeline keeps its brief separately from the player model, so closing the video does not
    // stand in for this call. An unused pipeline is not created just to be cleared.
    if (m_pipeline)
        m_pipeline->clearCurrentBrief();
    // The tab and the note field are reset even without a player model, and an unsaved draft is
    // discarded.
    setRightPanelTab(0);
    setNoteText(QString());
}

void MainWindowController::openSessionWindow()
{
    // A controller may have no session window, and then nothing opens. The callback holds a
    // guarded pointer because a session can end after the controller is gone; its result is then
    // ignored.
    if (m_sessionWindow)
        m_sessionWindow->openSessionWindow([self = QPointer(this)](SessionResult result) {
            if (self)
                self->handleSessionResult(result);
        });
}

void MainWindowController::handleSessionResult(const SessionResult &result)
{
    if (!m_viewModel)
        return;
    // Without a transcription step of its own, a session with sound is transcribed by
    // the player model like any opened recording.
    std::function<void()> transcribe = m_transcribe;
    // The fallback also guards the model, so running it after the model is destroyed does nothing.
    if (!transcribe)
        transcribe = [model = QPointer(m_viewModel)] {
            if (model)
                model->transcribe();
        };
    // Built anew for each result, so it works on the model attached at that moment. A supplied
    // database replaces the shared one, the clock counts whole seconds since the epoch, and
    // messages go through the export menu's feedback.
    const SessionResultHandler handle{*m_viewModel, m_database ? *m_database : AppDatabase::shared(), transcribe,
                                      [] { return QDateTime::currentSecsSinceEpoch(); }, m_exportMenu->feedback()};
    handle(result);
}

} // namespace quillora
