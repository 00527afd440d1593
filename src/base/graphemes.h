#pragma once

#include <QString>
#include <QStringList>

namespace quillora {

// The user-perceived characters (extended grapheme clusters) of a text, in order.
QStringList graphemes(const QString &text);
// How many user-perceived characters a text has.
qsizetype graphemeCount(const QString &text);

} // namespace quillora
