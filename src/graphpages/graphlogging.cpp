/*
 * Defines the page's log category with warnings as its default threshold.
 */
#include "graphpages/graphlogging.h"

namespace quillora {

Q_LOGGING_CATEGORY(lcGraph, "quillora.graph", QtWarningMsg)

} // namespace quillora
