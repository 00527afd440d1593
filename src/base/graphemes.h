#pragma once

#include <QString>
#include <QStringList>

namespace quillora {

// Lengths the user reads are counted in user-perceived characters (extended
// grapheme clusters): an accented letter or an emoji with its modifiers is one.

// The user-perceived characters of a text, in order.
QStringList graphemes(const QString &text);
// How many user-perceived characters a text has.
qsizetype graphemeCount(const QString &text);
// The first `count` user-perceived characters of a text; all of it when it has fewer.
QString firstGraphemes(const QString &text, qsizetype count);
// The leading user-perceived characters of a text whose UTF-8 fits `bytes`, so a
// name cut to a file system's limit never ends inside a character.
QString firstGraphemesWithinBytes(const QString &text, qsizetype bytes);
// The last user-perceived character of a text; empty for an empty text.
QString lastGrapheme(const QString &text);

} // namespace quillora
