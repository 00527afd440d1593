#pragma once

#include "store/sqlvalue.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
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

// The uncompressed bytes of a tar holding one regular file that announces
// `announcedSize` bytes but carries only `data`, and nothing after it: the start
// of an archive whose rest a test appends, or one that lies about its size.
QByteArray tarEntryStart(const std::string &path, std::int64_t announcedSize, const QByteArray &data = {});

// `frame` `times` over: a zstd stream of one long run costs a few bytes per frame.
QByteArray repeated(const QByteArray &frame, int times);

// The process's peak resident memory since construction, above what it used then,
// read from /proc/self/status after resetting the peak.
class MemoryPeak {
public:
    MemoryPeak();
    std::int64_t bytesAboveStart() const;

private:
    std::int64_t m_start;
};

} // namespace quillora::test
