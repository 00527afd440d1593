#pragma once

#include <QString>

namespace quillora {

// The most bytes of UTF-8 one file name may hold.
inline constexpr qsizetype maximumFileNameBytes = 255;

// Outside text (a title, a stream's name) as it may go into a file name: control
// characters dropped, NUL among them, at which the system would cut the name short;
// tabs, line breaks and other white space among them as plain spaces.
QString withoutControlCharacters(const QString &text);

// The leading characters of `stem` that leave room for `reservedBytes` more (a
// number, an extension) within one file name, cut between two user-perceived characters.
QString boundedFileNameStem(const QString &stem, qsizetype reservedBytes);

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
