/*
 * Gives the recording area's shared log category its single definition.
 */
#include "recording/recordinglogging.h"

namespace quillora {

Q_LOGGING_CATEGORY(lcRecording, "quillora.recording", QtWarningMsg)

} // namespace quillora
