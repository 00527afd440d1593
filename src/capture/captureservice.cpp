#include "capture/captureservice.h"

#include "base/storagefolders.h"
#include "capture/capturelogging.h"
#include "capture/framehash.h"
#include "capture/mediaframereader.h"
#include "capture/pngencoding.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <QtConcurrentRun>

#include <cmath>

namespace quillora {
namespace {

// Interval frames may come from up to this far before or after their time, which
// spares decoding from the key frame up to the exact one.
constexpr double intervalFrameToleranceSeconds = 1.0;

// The canonical upper-case form, which names the file and the row alike.
QString newCaptureId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString imagePathFor(const QString &folder, const QString &id)
{
    return folder + QLatin1Char('/') + id + QStringLiteral(".png");
}

struct SavedImage {
    // None when the image could not be encoded.
    std::optional<QByteArray> png;
    bool written = false;
};

// Encodes and writes on a worker thread; a file that could not be written whole is removed.
SavedImage saveImage(const QImage &image, const QString &path)
{
    SavedImage saved{encodePng(image)};
    if (!saved.png)
        return saved;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(*saved.png) == saved.png->size() && file.flush()) {
        saved.written = true;
        return saved;
    }
    qCWarning(lcCapture) << "cannot write the capture image" << path << file.errorString();
    file.close();
    QFile::remove(path);
    return saved;
}

// Inserts the row; when the store refuses it, its image goes too, so no file is left
// without a row.
bool storeCapture(AppDatabase &database, const CapturedFrame &frame)
{
    const auto inserted = database.insertCapturedFrame(frame);
    if (inserted.ok())
        return true;
    qCWarning(lcCapture) << "cannot store the capture" << frame.id << inserted.error().message;
    QFile::remove(frame.imagePath);
    return false;
}

struct HashedFrame {
    QImage image;
    std::uint64_t hash = 0;
};

} // namespace

CaptureService::CaptureService(AppDatabase &database, std::shared_ptr<FrameTextReader> textReader)
    : m_database(database),
      m_textReader(std::move(textReader)),
      m_capturesDirectory(applicationSupportDirectory() + QStringLiteral("/captures"))
{
    // A failure shows later, when an image cannot be written.
    QDir().mkpath(m_capturesDirectory);
}

QCoro::Task<QImage> CaptureService::generateFrameImage(QString mediaPath, double seconds)
{
    if (mediaPath.isEmpty())
        co_return QImage();
    QFuture<QImage> reading = QtConcurrent::run([mediaPath, seconds] {
        auto opened = MediaFrameReader::open(mediaPath);
        if (!opened.ok()) {
            qCWarning(lcCapture) << opened.error();
            return QImage();
        }
        return (*opened)->frameAt(seconds);
    });
    QImage image = co_await reading;
    co_return image;
}

QCoro::Task<std::optional<CapturedFrame>> CaptureService::captureFrame(QImage image, QString videoId, double seconds,
                                                                       bool useAI)
{
    AppDatabase &database = m_database;
    const std::shared_ptr<FrameTextReader> reader = m_textReader;
    CapturedFrame frame;
    frame.id = newCaptureId();
    frame.videoId = videoId;
    frame.timestampSeconds = seconds;
    frame.imagePath = imagePathFor(m_capturesDirectory, frame.id);

    QFuture<SavedImage> saving = QtConcurrent::run([image, path = frame.imagePath] { return saveImage(image, path); });
    const SavedImage saved = co_await saving;
    if (!saved.png || !saved.written)
        co_return std::nullopt;

    if (useAI) {
        QCoro::Task<FrameContent> extraction = reader->extractFrameContent(image, *saved.png);
        const FrameContent content = co_await extraction;
        frame.ocrText = content.text;
        frame.annotation = content.latex;
    } else {
        QCoro::Task<std::optional<QString>> recognition = reader->performOCR(image);
        std::optional<QString> text = co_await recognition;
        frame.ocrText = std::move(text);
    }
    // After the reading, which may take a while.
    frame.createdAt = QDateTime::currentSecsSinceEpoch();
    if (!storeCapture(database, frame))
        co_return std::nullopt;
    co_return frame;
}

QCoro::Task<std::vector<CapturedFrame>> CaptureService::captureFramesAtInterval(QString mediaPath, QString videoId,
                                                                                double durationSeconds,
                                                                                double intervalSeconds)
{
    std::vector<CapturedFrame> stored;
    if (mediaPath.isEmpty() || !(durationSeconds > 0) || !(intervalSeconds > 0) || !std::isfinite(intervalSeconds))
        co_return stored;
    AppDatabase &database = m_database;
    const std::shared_ptr<FrameTextReader> reader = m_textReader;
    const QString folder = m_capturesDirectory;

    QFuture<std::shared_ptr<MediaFrameReader>> opening = QtConcurrent::run([mediaPath] {
        auto opened = MediaFrameReader::open(mediaPath);
        if (!opened.ok()) {
            qCWarning(lcCapture) << opened.error();
            return std::shared_ptr<MediaFrameReader>();
        }
        return std::shared_ptr<MediaFrameReader>(std::move(*opened));
    });
    const std::shared_ptr<MediaFrameReader> source = co_await opening;
    if (!source)
        co_return stored;

    // One time for the whole run.
    const std::int64_t createdAt = QDateTime::currentSecsSinceEpoch();
    std::uint64_t reference = 0;
    for (double t = 0; t < durationSeconds; t += intervalSeconds) {
        QFuture<HashedFrame> reading = QtConcurrent::run([source, t] {
            QImage image = source->frameAt(t, intervalFrameToleranceSeconds);
            const std::uint64_t hash = frameHash(image);
            return HashedFrame{std::move(image), hash};
        });
        const HashedFrame frame = co_await reading;
        if (frame.image.isNull() || isDuplicateFrame(reference, frame.hash))
            continue;
        // Kept as the reference even if storing it fails below.
        reference = frame.hash;

        CapturedFrame row;
        row.id = newCaptureId();
        row.videoId = videoId;
        row.timestampSeconds = t;
        row.imagePath = imagePathFor(folder, row.id);
        row.createdAt = createdAt;
        QFuture<SavedImage> saving = QtConcurrent::run([image = frame.image, path = row.imagePath] {
            return saveImage(image, path);
        });
        const SavedImage saved = co_await saving;
        // No row may point to a file that is not there.
        if (!saved.png || !saved.written)
            continue;

        QCoro::Task<std::optional<QString>> recognition = reader->performOCR(frame.image);
        std::optional<QString> text = co_await recognition;
        row.ocrText = text;
        if (text) {
            QCoro::Task<std::optional<QString>> annotating = reader->annotateOCRText(*text);
            std::optional<QString> annotation = co_await annotating;
            row.annotation = std::move(annotation);
        }
        if (storeCapture(database, row))
            stored.push_back(row);
    }
    co_return stored;
}

void CaptureService::deleteImageFile(const QString &path) const
{
    const QString folder = QFileInfo(m_capturesDirectory).canonicalFilePath();
    const QString file = QFileInfo(path).canonicalFilePath();
    // Empty for a missing file or folder; links are resolved before the comparison.
    if (folder.isEmpty() || file.isEmpty() || !file.startsWith(folder + QLatin1Char('/'))) {
        qCInfo(lcCapture) << "leaving an image outside the captures folder" << path;
        return;
    }
    QFile::remove(file);
}

} // namespace quillora
