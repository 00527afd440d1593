/*
 * Defines the export log category, with warnings as its default threshold.
 */
#include "export/exportlogging.h"

namespace quillora {

Q_LOGGING_CATEGORY(lcExport, "quillora.export", QtWarningMsg)

} // namespace quillora
