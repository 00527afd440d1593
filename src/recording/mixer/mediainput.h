#pragma once

#include "base/result.h"
#include "transcription/ffmpeghandles.h"
#include "transcription/mediadecoder.h"

#include <QString>

namespace quillora {

// Opens `path` as a local media file and reads its streams. Only the file protocol is
// allowed, so a name that looks like a URL or a playlist inside the file never
// reaches anywhere else.
Result<ffmpeg::FormatContextPtr, MediaError> openMediaInput(const QString &path);

// The container's length in seconds; 0 when it does not say.
double containerSeconds(const AVFormatContext &format);

} // namespace quillora
