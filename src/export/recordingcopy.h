#pragma once

#include "base/result.h"
#include "export/exporterror.h"
#include "export/exportfeedback.h"
#include "export/savedialog.h"

#include <QString>

namespace quillora {

// Saves a copy of one of the application's recordings where the user chooses:
// asks with `dialog` (titled "Save a Copy of the Recording", offering the source's
// own type, starting in the user's videos folder), copies off the GUI thread with
// the busy cursor showing, then reveals the copy or alerts with the error.
// Modal; returns when all is done. Cancel does nothing.
void saveRecordingCopy(const QString &sourcePath, SaveDialog &dialog, ExportFeedback &feedback);

// Whether the two paths name one file: the same canonical path, or the same device
// and inode (a hard link). False when either does not exist.
bool isSameFile(const QString &first, const QString &second);

// Copies `source` over `destination` without ever removing anything first: the
// bytes go into a temporary file beside the destination, which replaces it only
// once complete. A failure leaves the source and any earlier destination file as
// they were. A destination that is the source itself is left alone and succeeds.
Result<void, ExportError> copyFileSafely(const QString &source, const QString &destination);

} // namespace quillora
