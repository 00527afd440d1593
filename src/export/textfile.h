#pragma once

#include "base/result.h"
#include "export/exporterror.h"

#include <QByteArray>
#include <QString>

namespace quillora {

// Writes bytes to `path` atomically: into a temporary file beside it, renamed over
// the destination only when every byte is down. On failure an earlier file at the
// path is left as it was.
Result<void, ExportError> writeFileAtomically(const QString &path, const QByteArray &bytes);
// The same for text, encoded as UTF-8.
Result<void, ExportError> writeTextFile(const QString &path, const QString &text);

} // namespace quillora
