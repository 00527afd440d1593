#pragma once

#include "export/exportfeedback.h"
#include "export/savedialog.h"

#include <QString>

namespace quillora {

// The main window's plain-text save: asks where with `dialog` (plain text only,
// `suggestedName` in the name field), then writes `text` there as UTF-8,
// atomically. Cancel writes nothing; a failed write leaves the destination as it
// was and says so with an alert, as the transcript and chat exports do. Modal.
void saveTextFile(const QString &text, const QString &suggestedName, SaveDialog &dialog, ExportFeedback &feedback);

} // namespace quillora
