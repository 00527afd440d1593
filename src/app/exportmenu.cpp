/*
 * Offers and runs the exports of whatever video the player model currently has open. Availability
 * is worked out afresh at each read, and the single changed signal tells QML to read all of it
 * again. An export takes its content from the model and the displayed brief, and leaves the
 * writing to the exporters and the questions to the dialogs. The model is held weakly, so a
 * destroyed one counts as none.
 */
#include "app/exportmenu.h"

#include "export/savetextfile.h"
#include "export/videoexports.h"

#include <QDateTime>

namespace quillora {

ExportMenu::ExportMenu(std::unique_ptr<VideoExporters> exporters, ExportMenuDialogs dialogs,
                       std::function<std::optional<Brief>()> displayedBrief, QObject *parent)
    : QObject(parent), m_exporters(std::move(exporters)), m_dialogs(std::move(dialogs)),
      m_displayedBrief(std::move(displayedBrief))
{
}

ExportMenu::~ExportMenu() = default;

void ExportMenu::setViewModel(PlayerViewModel *viewModel)
{
    // Old connections go first; otherwise a replaced model would still raise changed, and setting
    // the same model twice would raise it twice for each signal.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_viewModel = viewModel;
    if (viewModel) {
        for (auto signal : {&PlayerViewModel::currentVideoChanged, &PlayerViewModel::transcriptChanged,
                            &PlayerViewModel::chatMessagesChanged})
            m_connections << connect(viewModel, signal, this, &ExportMenu::changed);
    }
    emit changed();
}

const std::optional<Video> &ExportMenu::video() const
{
    // The function returns a reference, so the empty case needs an object that outlives the call.
    static const std::optional<Video> none;
    return m_viewModel ? m_viewModel->currentVideo() : none;
}

bool ExportMenu::isEnabled() const { return video().has_value(); }

bool ExportMenu::canExportTranscript() const { return m_viewModel && !m_viewModel->transcript().empty(); }

bool ExportMenu::canExportChat() const { return m_viewModel && !m_viewModel->chatMessages().empty(); }

bool ExportMenu::showsRecordingFile() const
{
    return video() && m_exporters->isInRecordingsFolder(video()->filePath);
}

Brief ExportMenu::emptyBrief(const QString &videoId, std::int64_t createdAt)
{
    // The time comes in as an argument, in seconds since the epoch from exportObsidianNote, so the
    // result depends on the arguments alone.
    Brief brief;
    brief.videoId = videoId;
    brief.createdAt = createdAt;
    brief.providerUsed = QStringLiteral("none");
    return brief;
}

void ExportMenu::exportMarkdownNotes()
{
    if (!video())
        return;
    const std::optional<Playlist> &playlist = m_viewModel->currentPlaylist();
    const QString folder =
        playlist ? m_exporters->makePlaylistFolder(playlist->name) : m_exporters->makeUnsortedFolder();
    const std::optional<QString> written = m_exporters->exportNotes(
        *video(), m_viewModel->notes(), m_viewModel->capturedFrames(), folder, m_displayedBrief());
    // An empty result means there is no file to reveal.
    if (written)
        m_dialogs.feedback->revealFile(*written);
}

void ExportMenu::exportObsidianNote()
{
    if (!video())
        return;
    // video() refers into the model; the copy keeps the text and the file name on the same video
    // even if the model moves on meanwhile.
    const Video current = *video();
    const Brief brief = m_displayedBrief().value_or(emptyBrief(current.id, QDateTime::currentSecsSinceEpoch()));
    const QString text = m_exporters->makeObsidianNote(current, brief, m_viewModel->notes());
    saveTextFile(text, current.title + QStringLiteral(" - Obsidian.md"), *m_dialogs.textSaveDialog,
                 *m_dialogs.feedback);
}

void ExportMenu::exportAnkiFlashcards()
{
    if (!video())
        return;
    const std::optional<Brief> brief = m_displayedBrief();
    // Stopping here keeps the save dialog from opening for a file without cards.
    if (!brief || brief->flashcards.empty())
        return;
    const Video current = *video();
    saveTextFile(m_exporters->makeAnkiFlashcards(current, *brief), current.title + QStringLiteral(" - Anki.txt"),
                 *m_dialogs.textSaveDialog, *m_dialogs.feedback);
}

void ExportMenu::exportTranscript()
{
    if (!m_viewModel)
        return;
    QPointer<PlayerViewModel> model = m_viewModel;
    // The transcript is passed as a function, so it is read when the export asks for it. The weak
    // pointer gives an empty list if the model is gone by then.
    VideoExports::exportTranscript(
        video(), [model] { return model ? model->transcript() : std::vector<TranscriptSegment>(); },
        m_dialogs.presentSavePanel, *m_dialogs.feedback,
        [this](const auto &segments, const QString &title, const ExportSavePanel::Choice &choice) {
            return m_exporters->writeTranscript(segments, title, choice);
        });
}

void ExportMenu::exportChat()
{
    if (!m_viewModel)
        return;
    QPointer<PlayerViewModel> model = m_viewModel;
    VideoExports::exportChat(
        video(), [model] { return model ? model->chatMessages() : std::vector<ChatMessage>(); },
        m_dialogs.presentSavePanel, *m_dialogs.feedback,
        [this](const auto &messages, const QString &title, const ExportSavePanel::Choice &choice) {
            return m_exporters->writeChat(messages, title, choice);
        });
}

void ExportMenu::exportRecordingFile()
{
    // The entry can be invoked whatever the menu shows, so the condition is tested again; it also
    // ensures that video() holds a value before its path is read.
    if (showsRecordingFile())
        m_exporters->saveRecordingCopy(video()->filePath);
}

} // namespace quillora
