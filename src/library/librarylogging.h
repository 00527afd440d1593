#pragma once

#include <QLoggingCategory>

namespace quillora {

// Developer diagnostics of the library and search pages ("quillora.library"):
// playlist changes the store refused and playlist imports that brought nothing.
// Silent unless switched on, e.g. with QT_LOGGING_RULES="quillora.library=true".
Q_DECLARE_LOGGING_CATEGORY(lcLibrary)

} // namespace quillora
