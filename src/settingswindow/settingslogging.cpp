/*
 * Defines the log category of the settings window, with warnings as its default threshold.
 */
#include "settingswindow/settingslogging.h"

namespace quillora {

Q_LOGGING_CATEGORY(lcSettings, "quillora.settings", QtWarningMsg)

} // namespace quillora
