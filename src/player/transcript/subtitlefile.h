#pragma once

#include "base/result.h"
#include "store/transcriptsegment.h"

#include <QString>

#include <vector>

namespace quillora {

// Why a subtitle file gave nothing to parse.
enum class SubtitleFileError {
    // Missing, unreadable, or not a regular file (a FIFO or a device never ends).
    Unreadable,
    // Larger than kMaxSubtitleFileBytes.
    TooLarge,
};

// Far above the subtitles of the longest recording; a file past it is not read.
inline constexpr qint64 kMaxSubtitleFileBytes = qint64(32) << 20;

// The segments of the subtitle file at `path` for the video `videoId`, parsed by the
// file's lower-case extension; a file with no usable entry gives none. The text is
// read as strict UTF-8, else every byte as one ISO Latin 1 character (older files
// from Windows). `path` may be a link, as a file the user chose can be, but what it
// names must be a regular file. Blocks on the file: call it off the GUI thread.
Result<std::vector<TranscriptSegment>, SubtitleFileError> readSubtitleFile(const QString &path, const QString &videoId);

} // namespace quillora
