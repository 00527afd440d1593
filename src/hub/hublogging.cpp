/*
 * Defines the hub client's log category, which passes warnings and above by default.
 */
#include "hub/hublogging.h"

namespace quillora {

Q_LOGGING_CATEGORY(lcHub, "quillora.hub", QtWarningMsg)

} // namespace quillora
