/*
 * Turns a subtitle file into transcript segments: the opened file is read up to one byte past the
 * limit, decoded, then parsed by its extension.
 */
#include "player/transcript/subtitlefile.h"

#include "base/regularfile.h"
#include "transcription/sources/subtitletranscript.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace quillora {
namespace {

QString decodeStrictUtf8OrLatin1(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8);
    // Storing the result as a QString makes the decoding run here; kept as auto it would be put
    // off, and hasError() would be asked too early.
    QString text = utf8(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

} // namespace

Result<std::vector<TranscriptSegment>, SubtitleFileError> readSubtitleFile(const QString &path, const QString &videoId)
{
    QFile file;
    if (!openRegularFileThroughLinks(file, path))
        return Failure{SubtitleFileError::Unreadable};
    if (file.size() > kMaxSubtitleFileBytes)
        return Failure{SubtitleFileError::TooLarge};
    // One byte more than allowed tells a file that grew since its size was read.
    const QByteArray bytes = file.read(kMaxSubtitleFileBytes + 1);
    if (bytes.size() > kMaxSubtitleFileBytes)
        return Failure{SubtitleFileError::TooLarge};
    // A failed read and an empty file can both give an empty array; only the error state tells
    // them apart.
    if (file.error() != QFileDevice::NoError)
        return Failure{SubtitleFileError::Unreadable};
    return parseSubtitleText(decodeStrictUtf8OrLatin1(bytes), QFileInfo(path).suffix().toLower(), videoId);
}

} // namespace quillora
