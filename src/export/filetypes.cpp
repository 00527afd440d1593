/*
 * Pairs each export format's MIME type with its file suffix. Each accessor builds its value on the
 * first call and returns a reference to that same object from then on.
 */
#include "export/filetypes.h"

#include <QMimeDatabase>

namespace quillora {

namespace {

FileType makeType(const QString &mimeName, const QString &suffix)
{
    QMimeType type = QMimeDatabase().mimeTypeForName(mimeName);
    // An unknown name leaves the MIME type invalid but keeps the suffix, which is all that
    // pattern() reads.
    return FileType{type.isValid() ? type : QMimeType(), suffix};
}

} // namespace

QString FileType::pattern() const
{
    return suffix.isEmpty() ? QStringLiteral("*") : QStringLiteral("*.") + suffix;
}

namespace FileTypes {

const FileType &plainText()
{
    // A function-local static is initialised once, even with several threads calling, and not
    // before it is needed.
    static const FileType type = makeType(QStringLiteral("text/plain"), QStringLiteral("txt"));
    return type;
}

const FileType &word()
{
    static const FileType type = makeType(
        QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document"),
        QStringLiteral("docx"));
    return type;
}

const FileType &pdf()
{
    static const FileType type = makeType(QStringLiteral("application/pdf"), QStringLiteral("pdf"));
    return type;
}

const FileType &subtitles()
{
    static const FileType type = makeType(QStringLiteral("application/x-subrip"), QStringLiteral("srt"));
    return type;
}

const FileType &markdown()
{
    static const FileType type = makeType(QStringLiteral("text/markdown"), QStringLiteral("md"));
    return type;
}

} // namespace FileTypes

} // namespace quillora
