#pragma once

#include <QString>

namespace quillora {

// Whether a name that came from outside (a pack, another library) can be used as
// exactly one file name inside a folder of ours: not empty, no leading "." (which
// also rules out "." and ".."), and neither "/" nor NUL.
bool isSafeFileName(const QString &name);

} // namespace quillora
