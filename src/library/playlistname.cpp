/*
 * Trims horizontal white space from both ends of a playlist name by narrowing a begin and end
 * index.
 */
#include "library/playlistname.h"

namespace quillora {
namespace {

bool isHorizontalSpace(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

} // namespace

QString trimmedPlaylistName(const QString &name)
{
    qsizetype begin = 0;
    qsizetype end = name.size();
    while (begin < end && isHorizontalSpace(name.at(begin)))
        ++begin;
    // For a name of three spaces `begin` is already 3, so this loop never runs and the result is
    // empty.
    while (end > begin && isHorizontalSpace(name.at(end - 1)))
        --end;
    return name.mid(begin, end - begin);
}

} // namespace quillora
