#pragma once

#include <QLoggingCategory>

namespace quillora {

// Developer diagnostics of the capture area ("quillora.capture"). They are info and
// debug messages, so they stay silent unless switched on, e.g. with
// QT_LOGGING_RULES="quillora.capture.info=true".
Q_DECLARE_LOGGING_CATEGORY(lcCapture)

} // namespace quillora
