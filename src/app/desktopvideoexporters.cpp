/*
 * Binds the export interface of the player's menu to the desktop's file writers and dialogs. The
 * exporter object holds no state: its overrides forward to the export code and adapt the result
 * where the interface wants another form. A second factory supplies the dialogs, so the menu
 * receives writing and asking as separate parts and decides itself when to use each.
 */
#include "app/videoexporters.h"

#include "export/desktopsavedialog.h"
#include "export/exportmanager.h"
#include "export/markdownexporter.h"
#include "export/recordingcopy.h"
#include "export/recordingsfolder.h"
#include "export/videoexports.h"

namespace quillora {
namespace {

class DesktopVideoExporters final : public VideoExporters {
public:
    QString makePlaylistFolder(const QString &playlistName) override
    {
        return ExportManager::shared().makePlaylistFolder(playlistName);
    }
    QString makeUnsortedFolder() override { return ExportManager::shared().makeUnsortedFolder(); }
    std::optional<QString> exportNotes(const Video &video, const std::vector<Note> &notes,
                                       const std::vector<CapturedFrame> &captures, const QString &folder,
                                       const std::optional<Brief> &brief) override
    {
        auto written = MarkdownExporter::exportNotes(video, notes, captures, folder, brief);
        // Callers see only an empty optional on failure; the error held in the result goes no
        // further than this.
        return written ? std::optional(*written) : std::nullopt;
    }
    QString makeObsidianNote(const Video &video, const Brief &brief, const std::vector<Note> &notes) override
    {
        return MarkdownExporter::makeObsidianNote(video, brief, notes);
    }
    QString makeAnkiFlashcards(const Video &video, const Brief &brief) override
    {
        return MarkdownExporter::makeAnkiFlashcards(video, brief);
    }
    Result<void, ExportError> writeTranscript(const std::vector<TranscriptSegment> &segments, const QString &title,
                                              const ExportSavePanel::Choice &choice) override
    {
        return VideoExports::writeTranscript(segments, title, choice);
    }
    Result<void, ExportError> writeChat(const std::vector<ChatMessage> &messages, const QString &title,
                                        const ExportSavePanel::Choice &choice) override
    {
        return VideoExports::writeChat(messages, title, choice);
    }
    // The qualifier is needed: without it the name would find this method first, and it would call
    // itself without end.
    bool isInRecordingsFolder(const QString &path) override { return quillora::isInRecordingsFolder(path); }
    void saveRecordingCopy(const QString &path) override
    {
        // Both objects live only for this call, so the copy must be finished with them when it
        // returns.
        DesktopSaveDialog dialog;
        DesktopFeedback feedback;
        quillora::saveRecordingCopy(path, dialog, feedback);
    }
};

} // namespace

std::unique_ptr<VideoExporters> makeDesktopVideoExporters() { return std::make_unique<DesktopVideoExporters>(); }

ExportMenuDialogs makeDesktopExportMenuDialogs()
{
    // The initialisers follow the member order of ExportMenuDialogs: the panel function, the text
    // save dialog, then the feedback.
    return ExportMenuDialogs{
        [](const QString &title, const QString &suggestedName, const std::vector<FormatOffer> &formats,
           const TimestampOption &timestampOption) {
            return ExportSavePanel::present(title, suggestedName, formats, timestampOption);
        },
        std::make_unique<DesktopSaveDialog>(),
        std::make_unique<DesktopFeedback>(),
    };
}

} // namespace quillora
