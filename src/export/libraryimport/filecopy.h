#pragma once

#include <QFile>

namespace quillora::LibraryImporter {

// Copies what is left of `from` into `to`, both open; false when a read or a
// write fails.
bool copyContents(QFile &from, QFile &to);

} // namespace quillora::LibraryImporter
