#pragma once

#include <QLoggingCategory>

namespace quillora {

// Developer diagnostics of the player ("quillora.player"): media that cannot be
// played, with the backend's words, and library records that could not be updated.
// Warnings show; info and debug messages stay silent unless switched on, e.g. with
// QT_LOGGING_RULES="quillora.player=true".
Q_DECLARE_LOGGING_CATEGORY(lcPlayer)

} // namespace quillora
