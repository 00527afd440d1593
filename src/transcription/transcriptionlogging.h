#pragma once

#include <QLoggingCategory>

namespace quillora {

// Developer diagnostics of transcription and its sources
// ("quillora.transcription"). Warnings show; info and debug messages stay silent
// unless switched on, e.g. with
// QT_LOGGING_RULES="quillora.transcription.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcTranscription)

} // namespace quillora
