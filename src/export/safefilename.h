#pragma once

#include <QString>

namespace quillora {

// Whether a name that came from outside (a pack, another library) can be used as
// exactly one file name inside a folder of ours: not empty, no leading "." (which
// also rules out "." and ".."), and neither "/" nor NUL.
bool isSafeFileName(const QString &name);

// The last component of a path, trailing "/" ignored: "a/b.png" and "a/b.png/" give "b.png".
QString lastPathComponent(const QString &path);

// Where a file named by an outside path lives in `folder`: the folder plus the
// path's last component, or "missing-<new UUID>.png", which names no file, when
// that component is not a safe file name.
QString confinedFilePath(const QString &path, const QString &folder);

} // namespace quillora
