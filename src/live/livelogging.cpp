/*
 * Defines the category the live code logs to, once.
 */
#include "live/livelogging.h"

namespace quillora {

Q_LOGGING_CATEGORY(lcLive, "quillora.live", QtWarningMsg)

} // namespace quillora
