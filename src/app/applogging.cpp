/*
 * Defines the category, with warnings as its lowest enabled level.
 */
#include "app/applogging.h"

namespace quillora {

Q_LOGGING_CATEGORY(lcApp, "quillora.app", QtWarningMsg)

} // namespace quillora
