#pragma once

#include "base/result.h"
#include "export/exporterror.h"
#include "export/exportfeedback.h"
#include "export/exportsavepanel.h"
#include "export/savedialog.h"
#include "store/brief.h"
#include "store/capturedframe.h"
#include "store/chatmessage.h"
#include "store/note.h"
#include "store/transcriptsegment.h"
#include "store/video.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace quillora {

// What the toolbar's export menu writes with: the export folder, the exporters and
// the recording copy. The application gives the export area's own; tests fakes.
class VideoExporters {
public:
    virtual ~VideoExporters() = default;

    virtual QString makePlaylistFolder(const QString &playlistName) = 0;
    virtual QString makeUnsortedFolder() = 0;
    // The written notes file; none when it could not be written.
    virtual std::optional<QString> exportNotes(const Video &video, const std::vector<Note> &notes,
                                               const std::vector<CapturedFrame> &captures, const QString &folder,
                                               const std::optional<Brief> &brief) = 0;
    virtual QString makeObsidianNote(const Video &video, const Brief &brief, const std::vector<Note> &notes) = 0;
    virtual QString makeAnkiFlashcards(const Video &video, const Brief &brief) = 0;
    // The transcript in the chosen format at the chosen path.
    virtual Result<void, ExportError> writeTranscript(const std::vector<TranscriptSegment> &segments,
                                                      const QString &title, const ExportSavePanel::Choice &choice) = 0;
    virtual Result<void, ExportError> writeChat(const std::vector<ChatMessage> &messages, const QString &title,
                                                const ExportSavePanel::Choice &choice) = 0;
    virtual bool isInRecordingsFolder(const QString &path) = 0;
    // Runs its own save dialog and alerts.
    virtual void saveRecordingCopy(const QString &path) = 0;
};

// How the export menu asks and answers the user: the save dialog with the format
// choice, the plain-text save dialog, and the alerts and revealed files.
struct ExportMenuDialogs {
    ExportSavePanel::Presenter presentSavePanel;
    std::unique_ptr<SaveDialog> textSaveDialog;
    std::unique_ptr<ExportFeedback> feedback;
};

// The export area's exporters, folder and dialogs, as the application uses them.
std::unique_ptr<VideoExporters> makeDesktopVideoExporters();
ExportMenuDialogs makeDesktopExportMenuDialogs();

} // namespace quillora
