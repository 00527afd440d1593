/*
 * Defines the capture logging category, whose default threshold passes warnings and worse.
 */
#include "capture/capturelogging.h"

namespace quillora {

Q_LOGGING_CATEGORY(lcCapture, "quillora.capture", QtWarningMsg)

} // namespace quillora
