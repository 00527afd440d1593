#pragma once

#include "store/transcriptsegment.h"

#include <QString>

#include <vector>

namespace quillora {

// The segments of the subtitle file at `path` for the video `videoId`, parsed by the
// file's lower-case extension. The text is read as strict UTF-8, else every byte as
// one ISO Latin 1 character (older files from Windows). An unreadable file, or one
// with no usable entry, gives no segment.
std::vector<TranscriptSegment> readSubtitleFile(const QString &path, const QString &videoId);

} // namespace quillora
