#pragma once

#include <QLoggingCategory>

namespace quillora {

// Developer diagnostics of the recording area ("quillora.recording"): failed starts
// with the sound server's code, write and mixing failures. Only warnings show unless
// switched on, e.g. with QT_LOGGING_RULES="quillora.recording.info=true". No sample
// or file contents are ever logged.
Q_DECLARE_LOGGING_CATEGORY(lcRecording)

} // namespace quillora
