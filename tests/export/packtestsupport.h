#pragma once

#include "store/sqlvalue.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>
#include <string>
#include <vector>

namespace quillora {
// Lets failed comparisons of bound values print what they hold.
void PrintTo(const SqlValue &value, std::ostream *out);
} // namespace quillora

namespace quillora::test {

// One entry of a tar file written by hand, past our own writer, so that tests can
// hold entries our writer never makes.
struct TarEntry {
    enum class Type { File, Directory, Symlink, Hardlink };
    std::string path;
    Type type = Type::File;
    std::string data;   // File
    std::string target; // Symlink, Hardlink
};
// Writes a zstd-compressed pax tar holding exactly these entries.
void writeTar(const QString &file, const std::vector<TarEntry> &entries);

// Every path below `folder`, relative to it, sorted; folders end in "/".
QStringList listTree(const QString &folder);

} // namespace quillora::test
