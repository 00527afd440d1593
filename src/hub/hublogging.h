#pragma once

#include <QLoggingCategory>

namespace quillora {

// Developer diagnostics of the model-hub client ("quillora.hub"): each fetch with
// its repository and revision, each download and resume with its byte counts, and
// each failure. A checksum that does not match is a warning; the rest stays silent
// unless switched on, e.g. with QT_LOGGING_RULES="quillora.hub=true".
Q_DECLARE_LOGGING_CATEGORY(lcHub)

} // namespace quillora
