#pragma once

#include <QString>

namespace quillora {

// "1 video", "2 videos", "0 videos": a plain decimal count, never grouped, with the
// noun in the number it takes. `noun` is the singular of a noun whose plural adds "s".
inline QString countedNoun(qint64 count, const QString &noun)
{
    return QString::number(count) + u' ' + noun + (count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace quillora
