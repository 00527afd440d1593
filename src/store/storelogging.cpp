/*
 * Defines the logging category lcStore, with warnings as its default threshold.
 */
#include "store/storelogging.h"

namespace quillora {

Q_LOGGING_CATEGORY(lcStore, "quillora.store", QtWarningMsg)

} // namespace quillora
