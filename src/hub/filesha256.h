#pragma once

#include "base/result.h"

#include <QString>

namespace quillora {

// The SHA-256 of a file's bytes as 64 lower-case hex digits, read in pieces so a
// model file of gigabytes never sits in memory; the read error when it cannot be read.
Result<QString, QString> fileSha256(const QString &path);

} // namespace quillora
