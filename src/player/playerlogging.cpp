/*
 * Defines the player's logging category, silent below warnings by default.
 */
#include "player/playerlogging.h"

namespace quillora {

Q_LOGGING_CATEGORY(lcPlayer, "quillora.player", QtWarningMsg)

} // namespace quillora
