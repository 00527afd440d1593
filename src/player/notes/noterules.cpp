/*
 * Tells whether a note is blank and what an inline edit should save, looking at the text with its
 * outer horizontal white space removed.
 */
#include "player/notes/noterules.h"

#include "base/trimming.h"

#include <QVariant>

namespace quillora {

bool isBlankNote(QStringView text) { return trimHorizontalWhitespace(text).isEmpty(); }

std::optional<QString> editedNoteBody(QStringView editText, QStringView body)
{
    QString trimmed = trimHorizontalWhitespace(editText);
    // Only the edit is trimmed, so a body stored as "a " and left untouched still reports "a".
    if (trimmed.isEmpty() || trimmed == body)
        return std::nullopt;
    return trimmed;
}

QVariant NoteRules::editedBody(const QString &editText, const QString &body) const
{
    const auto edited = editedNoteBody(editText, body);
    return edited ? QVariant(*edited) : QVariant();
}

} // namespace quillora
