/*
 * Turns text and paths from elsewhere into names for files in one folder, by dropping control
 * characters, cutting a stem to a byte budget and testing the result. confinedFilePath takes the
 * last component first and tests only that, so no directory part of the outside path reaches the
 * result.
 */
#include "export/safefilename.h"

#include "base/graphemes.h"

#include <QUuid>

#include <algorithm>

namespace quillora {

QString withoutControlCharacters(const QString &text)
{
    QString cleaned;
    cleaned.reserve(text.size());
    for (const QChar character : text) {
        // Tabs and line feeds belong to the control category too, so the space test sees control
        // characters only: "a\tb" gives "a b".
        if (character.category() != QChar::Other_Control)
            cleaned += character;
        else if (character.isSpace())
            cleaned += u' ';
    }
    return cleaned;
}

QString boundedFileNameStem(const QString &stem, qsizetype reservedBytes)
{
    // Reserving 4 bytes leaves 251 for the stem; reserving more than 255 gives a limit of 0, not a
    // negative one.
    return firstGraphemesWithinBytes(stem, std::max<qsizetype>(0, maximumFileNameBytes - reservedBytes));
}

bool isSafeFileName(const QString &name)
{
    return !name.isEmpty() && !name.startsWith(u'.') && !name.contains(u'/') && !name.contains(QChar(0));
}

QString lastPathComponent(const QString &path)
{
    QString trimmed = path;
    // A path of slashes alone shrinks to "/", whose last component is empty, and confinedFilePath
    // then falls back to a missing name.
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    return trimmed.mid(trimmed.lastIndexOf(u'/') + 1);
}

QString confinedFilePath(const QString &path, const QString &folder)
{
    const QString name = lastPathComponent(path);
    if (!isSafeFileName(name))
        return folder + QStringLiteral("/missing-%1.png").arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    return folder + u'/' + name;
}

} // namespace quillora
