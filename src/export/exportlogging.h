#pragma once

#include <QLoggingCategory>

namespace quillora {

// Developer diagnostics of exports and library transfer ("quillora.export").
// Warnings show; info and debug messages stay silent unless switched on, e.g. with
// QT_LOGGING_RULES="quillora.export.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcExport)

} // namespace quillora
