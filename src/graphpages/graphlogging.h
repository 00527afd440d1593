#pragma once

#include <QLoggingCategory>

namespace quillora {

// Developer diagnostics of the graph and synthesis pages ("quillora.graph"): what
// the pages otherwise swallow, such as a failed read, a graph that cannot be drawn
// or a refused navigation. Info messages, silent unless switched on, e.g. with
// QT_LOGGING_RULES="quillora.graph.info=true". They never carry an entity's name.
Q_DECLARE_LOGGING_CATEGORY(lcGraph)

} // namespace quillora
