#pragma once

#include <QLoggingCategory>

namespace quillora {

// Developer diagnostics of the shared view pieces ("quillora.ui"). Warnings show;
// info and debug messages stay silent unless switched on, e.g. with
// QT_LOGGING_RULES="quillora.ui.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcUi)

} // namespace quillora
