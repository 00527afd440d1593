#include "player/transcript/subtitlefile.h"

#include "transcription/sources/subtitletranscript.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace quillora {
namespace {

QString decodeStrictUtf8OrLatin1(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

} // namespace

std::vector<TranscriptSegment> readSubtitleFile(const QString &path, const QString &videoId)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = decodeStrictUtf8OrLatin1(file.readAll());
    return parseSubtitleText(text, QFileInfo(path).suffix().toLower(), videoId);
}

} // namespace quillora
