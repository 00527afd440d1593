#pragma once

#include <QLoggingCategory>

namespace quillora {

// Developer diagnostics of the application ("quillora.app"). Warnings show;
// info and debug messages stay silent unless switched on, e.g. with
// QT_LOGGING_RULES="quillora.app.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcApp)

} // namespace quillora
