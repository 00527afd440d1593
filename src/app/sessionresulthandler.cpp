#include "app/sessionresulthandler.h"

#include <QPointer>
#include <QUuid>

namespace quillora {
namespace {

// Bound to the GUI thread; ends quietly when the model goes first.
QCoro::Task<> storeCaptures(QPointer<PlayerViewModel> viewModel, std::vector<SessionResult::Capture> captures,
                            QString videoId)
{
    for (SessionResult::Capture &capture : captures) {
        if (!viewModel)
            co_return;
        FrameCaptureService *service = viewModel->captureService();
        if (!service)
            break;
        QCoro::Task<std::optional<CapturedFrame>> storing =
            service->captureFrame(std::move(capture.image), videoId, capture.time, false);
        // Stored by the service, or lost alone; the list is read back at the end.
        const std::optional<CapturedFrame> stored = co_await storing;
        Q_UNUSED(stored);
    }
    if (viewModel)
        viewModel->loadCapturedFrames();
}

} // namespace

void SessionResultHandler::operator()(const SessionResult &result) const
{
    viewModel.openLocalFile(result.recording);
    viewModel.player().pause();
    if (!viewModel.currentVideo())
        return;
    const QString videoId = viewModel.currentVideo()->id;
    const std::int64_t createdAt = now();
    for (const SessionResult::Note &note : result.notes) {
        const Note stored{QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), videoId, note.time, note.text,
                          createdAt, createdAt};
        // A failed insert loses this note only.
        (void)database.insertNote(stored);
    }
    viewModel.loadNotes();
    if (result.hasAudio && transcribe)
        transcribe();
    storeCaptures(QPointer<PlayerViewModel>(&viewModel), result.captures, videoId);
}

} // namespace quillora
