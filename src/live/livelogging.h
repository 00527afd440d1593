#pragma once

#include <QLoggingCategory>

namespace quillora {

// Developer diagnostics of the live area ("quillora.live"). Warnings show by default;
// info and debug messages stay silent unless switched on, e.g. with
// QT_LOGGING_RULES="quillora.live.info=true". A stream address can carry a token, so
// no message names one.
Q_DECLARE_LOGGING_CATEGORY(lcLive)

} // namespace quillora
