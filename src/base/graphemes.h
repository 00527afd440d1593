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
// The last user-perceived character of a text; empty for an empty text.
QString lastGrapheme(const QString &text);

} // namespace quillora
