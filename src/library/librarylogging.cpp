/*
 * Defines the library pages' log category, which passes warnings and above by default.
 */
#include "library/librarylogging.h"

namespace quillora {

Q_LOGGING_CATEGORY(lcLibrary, "quillora.library", QtWarningMsg)

} // namespace quillora
