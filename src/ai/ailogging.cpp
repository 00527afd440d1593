/*
 * Defines the logging category, with warnings as its default threshold.
 */
#include "ai/ailogging.h"

namespace quillora {

Q_LOGGING_CATEGORY(lcAi, "quillora.ai", QtWarningMsg)

} // namespace quillora
