#pragma once

#include <QLoggingCategory>

namespace quillora {

// Developer diagnostics of the library database ("quillora.store"). Warnings show;
// info and debug messages stay silent unless switched on, e.g. with
// QT_LOGGING_RULES="quillora.store.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcStore)

} // namespace quillora
