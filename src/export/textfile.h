#pragma once

#include "base/result.h"
#include "export/exporterror.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <optional>

namespace quillora {

// Writes bytes to `path` atomically: into a temporary file beside it, renamed over
// the destination only when every byte is down. On failure an earlier file at the
// path is left as it was. `permissions`, when given, are set on the temporary file
// before the rename, so the file never appears without them; otherwise it keeps
// those of the file it replaces, or the defaults.
Result<void, ExportError> writeFileAtomically(const QString &path, const QByteArray &bytes,
                                              std::optional<QFileDevice::Permissions> permissions = std::nullopt);
// The same for text, encoded as UTF-8.
Result<void, ExportError> writeTextFile(const QString &path, const QString &text);

} // namespace quillora
