/*
 * Defines the category lcUi, with warnings as its default threshold.
 */
#include "ui/uilogging.h"

namespace quillora {

Q_LOGGING_CATEGORY(lcUi, "quillora.ui", QtWarningMsg)

} // namespace quillora
