#pragma once

#include <QLoggingCategory>

namespace quillora {

// Developer diagnostics of the AI providers ("quillora.ai"): each request with its
// provider and address, each failure with the provider and status, and each fallback
// to the next provider. Info and debug messages stay silent unless switched on, e.g.
// with QT_LOGGING_RULES="quillora.ai=true". No message holds a key, a prompt or a
// request body; a reply body quoted in an error is cut short, its key masked.
Q_DECLARE_LOGGING_CATEGORY(lcAi)

// A reply body quoted in an error can be a whole page; a log line keeps its start.
inline constexpr qsizetype kLoggedErrorChars = 300;

} // namespace quillora
