#pragma once

#include <QString>

namespace quillora {

// Whether `path` lies inside the application's "recordings" folder. The path is
// made absolute and cleaned textually; symbolic links are not resolved, so only
// the written location counts. The folder's own path is outside it.
bool isInRecordingsFolder(const QString &path);

} // namespace quillora
