#pragma once

#include <QString>

namespace quillora {

// Texts the video checklists of the pack export sheet and the library import picker
// share.

// "1 note", "2 notes": a plain decimal count, never grouped.
inline QString countedNoun(int count, const QString &noun)
{
    return QString::number(count) + u' ' + noun + (count == 1 ? QString() : QStringLiteral("s"));
}

// "Select all (3)".
inline QString selectAllTitle(int videoCount)
{
    return QStringLiteral("Select all (") + QString::number(videoCount) + u')';
}

} // namespace quillora
