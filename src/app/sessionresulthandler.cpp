#include "app/sessionresulthandler.h"

#include "app/applogging.h"

#include <QFileInfo>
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
    // The player opens a file even when its record could not be stored; notes and
    // frames are then never stored on it, and the person is told.
    if (auto stored = database.fetchVideo(videoId); !stored || !stored.value()) {
        const QString name = QFileInfo(result.recording.toLocalFile()).fileName();
        qCWarning(lcApp).noquote() << "The saved session's recording is not in the library:" << name;
        feedback.showAlert(Alert{Alert::Style::warning,
                                 QStringLiteral("The session was saved as “%1” in the recordings folder, but it couldn't "
                                                "be added to the library.")
                                     .arg(name),
                                 {}, {}});
        return;
    }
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
