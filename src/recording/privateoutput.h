#pragma once

#include <QString>

struct AVIOContext;

namespace quillora {

// Opens `path` for FFmpeg to write into: as a plain file whatever its name looks like
// (the "file:" prefix), never through a link, and the user's alone (0600). FFmpeg
// itself creates files for everyone to read, so the file is made first; one already
// there is emptied and made private. FFmpeg's error code, or 0.
int openPrivateOutput(AVIOContext **context, const QString &path);

} // namespace quillora
