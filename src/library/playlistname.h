#pragma once

#include <QString>

namespace quillora {

// A typed playlist name without the horizontal white space at its ends (spaces,
// tabs and the other Unicode space separators); line breaks are kept, so a name
// that is only a line break is not empty.
QString trimmedPlaylistName(const QString &name);

} // namespace quillora
