/*
 * Replaces the file writing, dialogs and feedback behind the export menu with objects that record
 * each request and return prepared answers. ExportFakes makes them, gives their ownership away
 * through makeExporters() and makeDialogs(), and keeps raw pointers so a test can still reach
 * them. A test sets the answers, triggers a menu entry and then reads the recorded vectors. These
 * grow in call order and are not cleared here, so a test that repeats an action clears them itself
 * or looks at the last element.
 */
#pragma once

#include "app/videoexporters.h"
#include "export/recordingsfolder.h"

#include <QFile>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillora::test {

// Exporters that write nothing: they keep what they were given and answer as the
// test says. Recordings are told apart by the real rule.
class FakeVideoExporters final : public VideoExporters {
public:
    // The brief is empty when the notes are exported without one; the notes and frames themselves
    // are not kept.
    struct NotesCall {
        QString videoId;
        QString folder;
        std::optional<Brief> brief;
    };

    QString makePlaylistFolder(const QString &playlistName) override
    {
        // emplace_back returns the new element, so the path is recorded and returned in one step.
        // No folder is created: "Physics 101" just yields "/exports/Physics 101".
        return folders.emplace_back(QStringLiteral("/exports/") + playlistName);
    }
    QString makeUnsortedFolder() override { return folders.emplace_back(QStringLiteral("/exports/Unsorted")); }
    std::optional<QString> exportNotes(const Video &video, const std::vector<Note> &, const std::vector<CapturedFrame> &,
                                       const QString &folder, const std::optional<Brief> &brief) override
    {
        notesCalls.push_back({video.id, folder, brief});
        // Empty unless the test sets it, which tells the caller that no file was written; the call
        // is recorded either way.
        return notesFile;
    }
    QString makeObsidianNote(const Video &, const Brief &brief, const std::vector<Note> &) override
    {
        obsidianBriefs.push_back(brief);
        return QStringLiteral("research note");
    }
    QString makeAnkiFlashcards(const Video &, const Brief &brief) override
    {
        ankiBriefs.push_back(brief);
        return QStringLiteral("cards");
    }
    Result<void, ExportError> writeTranscript(const std::vector<TranscriptSegment> &segments, const QString &title,
                                              const ExportSavePanel::Choice &choice) override
    {
        // Recorded before the answer is chosen, so a failed write is listed too.
        writes.push_back({title, choice, segments.size()});
        return written();
    }
    Result<void, ExportError> writeChat(const std::vector<ChatMessage> &messages, const QString &title,
                                        const ExportSavePanel::Choice &choice) override
    {
        writes.push_back({title, choice, messages.size()});
        return written();
    }
    // The namespace is spelled out because the bare name would find this method and recurse
    // without end.
    bool isInRecordingsFolder(const QString &path) override { return quillora::isInRecordingsFolder(path); }
    void saveRecordingCopy(const QString &path) override { copied.push_back(path); }

    // Shared by transcripts and chats; `items` is the number of segments or messages.
    struct Write {
        QString title;
        ExportSavePanel::Choice choice;
        size_t items = 0;
    };

    std::optional<QString> notesFile;
    bool failWrites = false;
    std::vector<QString> folders;
    std::vector<NotesCall> notesCalls;
    std::vector<Brief> obsidianBriefs;
    std::vector<Brief> ankiBriefs;
    std::vector<Write> writes;
    std::vector<QString> copied;

private:
    Result<void, ExportError> written() const
    {
        // One switch fails both writers, with a fixed reason that a test can look for in the
        // alert.
        if (failWrites)
            return Failure{ExportError::couldNotSave(QStringLiteral("/full/disk/out.txt"),
                                                     QStringLiteral("No space left on device"))};
        return {};
    }
};

// A save dialog answered by the test.
class FakeSaveDialog final : public SaveDialog {
public:
    std::optional<QString> askForSavePath(const SaveDialogRequest &request) override
    {
        requests.push_back(request);
        // Runs before `answer` is read, so the hook can still change it.
        if (whenAsked)
            whenAsked();
        return answer;
    }

    // Left empty, it stands for a cancelled dialog.
    std::optional<QString> answer;
    // Runs as the dialog is asked, while the menu that asked may still be on screen.
    std::function<void()> whenAsked;
    std::vector<SaveDialogRequest> requests;
};

// Keeps the alerts and the revealed files.
class RecordingFeedback final : public ExportFeedback {
public:
    int showAlert(const Alert &alert) override
    {
        alerts.push_back(alert);
        return 0;
    }
    void revealFile(const QString &path) override { revealed.push_back(path); }

    std::vector<Alert> alerts;
    std::vector<QString> revealed;
};

// The save dialog with the format choice, as one call it was asked.
struct PanelCall {
    QString title;
    QString suggestedName;
    std::vector<QString> labels;
    // May be empty, when the dialog offers no choice about timestamps.
    TimestampOption timestampOption;
};

// The fakes of one window, handed to its controller; the pointers stay valid while it lives.
struct ExportFakes {
    // Null until the make functions have run, and not owned here.
    FakeVideoExporters *exporters = nullptr;
    FakeSaveDialog *textDialog = nullptr;
    RecordingFeedback *feedback = nullptr;
    std::vector<PanelCall> panelCalls;
    std::optional<ExportSavePanel::Choice> panelAnswer;
    // Runs as the format panel is asked.
    std::function<void()> whenPanelAsked;

    std::unique_ptr<VideoExporters> makeExporters()
    {
        auto made = std::make_unique<FakeVideoExporters>();
        exporters = made.get();
        return made;
    }
    ExportMenuDialogs makeDialogs()
    {
        auto dialog = std::make_unique<FakeSaveDialog>();
        auto answers = std::make_unique<RecordingFeedback>();
        // Taken before the moves below, which leave both local pointers null.
        textDialog = dialog.get();
        feedback = answers.get();
        // The function captures `this`, so this object must stay in place and outlive the dialogs
        // made from it.
        return ExportMenuDialogs{
            [this](const QString &title, const QString &name, const std::vector<FormatOffer> &formats,
                   const TimestampOption &option) {
                PanelCall call{title, name, {}, option};
                for (const FormatOffer &format : formats)
                    call.labels.push_back(format.label);
                // Stored before the hook runs, so the hook can already inspect this call; the
                // answer is read after it.
                panelCalls.push_back(call);
                if (whenPanelAsked)
                    whenPanelAsked();
                return panelAnswer;
            },
            std::move(dialog),
            std::move(answers),
        };
    }
};

} // namespace quillora::test
