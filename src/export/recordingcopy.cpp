/*
 * Asks where to save a recording, copies it there in chunks and reports the outcome.
 * saveRecordingCopy drives the flow: it prepares the dialog request, hands the chosen path to
 * copyFileSafely through runBusy, and touches the feedback object only after the copy has
 * returned. copyFileSafely relies on isSameFile to avoid rewriting a file with itself.
 */
#include "export/recordingcopy.h"

#include "export/busywork.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QStandardPaths>

#include <sys/stat.h>

namespace quillora {

namespace {

constexpr qint64 copyChunkBytes = 1 << 20;

// What the dialog offers for the source: its own type, when shared-mime-info has
// one for its extension.
void offerSourceType(const QFileInfo &source, SaveDialogRequest &request)
{
    const QString suffix = source.suffix();
    if (suffix.isEmpty())
        return;
    // Only the name is matched, so the recording is not opened to find its type. An unknown
    // extension yields the default type, and the request then keeps its own filters. For
    // "talk.mp4" the filter ends in "(*.mp4)".
    const QMimeType type = QMimeDatabase().mimeTypeForFile(source.fileName(), QMimeDatabase::MatchExtension);
    if (type.isDefault())
        return;
    request.nameFilters = {type.comment() + QStringLiteral(" (*.") + suffix + u')'};
    request.defaultSuffix = suffix;
}

} // namespace

bool isSameFile(const QString &first, const QString &second)
{
    const QString canonicalFirst = QFileInfo(first).canonicalFilePath();
    // A missing file has an empty canonical path, so without this test two missing files would
    // count as the same.
    if (!canonicalFirst.isEmpty() && canonicalFirst == QFileInfo(second).canonicalFilePath())
        return true;
    struct stat a {};
    struct stat b {};
    // Hard links have different canonical paths but share a device and inode. A destination that
    // does not exist yet, the usual case for a copy, fails here and counts as different.
    if (::stat(QFile::encodeName(first).constData(), &a) != 0 || ::stat(QFile::encodeName(second).constData(), &b) != 0)
        return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

Result<void, ExportError> copyFileSafely(const QString &source, const QString &destination)
{
    if (isSameFile(source, destination))
        return {};
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        return Failure{ExportError::couldNotOpen(source, input.errorString())};
    QSaveFile output(destination);
    if (!output.open(QIODevice::WriteOnly))
        return Failure{ExportError::couldNotSave(destination, output.errorString())};
    // Memory use stays at about one chunk: a 2.5 MiB file is read as 1, 1 and 0.5 MiB. An empty
    // source skips the loop and commits an empty file.
    while (!input.atEnd()) {
        const QByteArray chunk = input.read(copyChunkBytes);
        // An empty chunk alone is not a failure; only the error state tells a failed read apart.
        if (chunk.isEmpty() && input.error() != QFileDevice::NoError) {
            output.cancelWriting();
            return Failure{ExportError::couldNotOpen(source, input.errorString())};
        }
        if (output.write(chunk) != chunk.size()) {
            // The reason is taken first because cancelling sets an error text of its own.
            const QString reason = output.errorString();
            output.cancelWriting();
            return Failure{ExportError::couldNotSave(destination, reason)};
        }
    }
    if (!output.commit())
        return Failure{ExportError::couldNotSave(destination, output.errorString())};
    return {};
}

void saveRecordingCopy(const QString &sourcePath, SaveDialog &dialog, ExportFeedback &feedback)
{
    const QFileInfo source(sourcePath);
    SaveDialogRequest request;
    request.title = QStringLiteral("Save a Copy of the Recording");
    request.suggestedName = source.fileName();
    request.startFolder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    offerSourceType(source, request);
    const std::optional<QString> destination = dialog.askForSavePath(request);
    if (!destination || destination->isEmpty())
        return;
    const QString to = *destination;
    // The paths are captured by value, so the work has its own copies.
    const Result<void, ExportError> copied = runBusy([sourcePath, to] { return copyFileSafely(sourcePath, to); });
    if (copied)
        feedback.revealFile(to);
    else
        feedback.showAlert(Alert{Alert::Style::warning, copied.error().description(), {}, {}});
}

} // namespace quillora
