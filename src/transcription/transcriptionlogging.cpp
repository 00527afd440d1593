/*
 * Holds the one definition behind the category the header declares.
 */
#include "transcription/transcriptionlogging.h"

namespace quillora {

Q_LOGGING_CATEGORY(lcTranscription, "quillora.transcription", QtWarningMsg)

} // namespace quillora
