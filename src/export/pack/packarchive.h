#pragma once

#include "base/result.h"
#include "export/exporterror.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// The container of a version 2 pack: a POSIX tar archive in pax format,
// compressed with zstd. Its members are "pack.json", the folders "captures/" and
// "media/" (mode 0755) and the regular files "captures/<name>" and
// "media/<n>-<name>" (mode 0644), with relative paths and no links.
namespace quillora::PackArchive {

enum class ArchiveError {
    Open,         // the archive file cannot be opened
    Encode,       // the archive cannot be written
    NotAnArchive, // the file is not a zstd stream, or what it holds does not begin as a tar archive
    Damaged,      // a tar archive that ends early or lies about its sizes
    BeyondLimits, // an archive that passes a limit of PackLimits: too many entries, one too large,
                  // or files expanding far beyond their share of the compressed stream
    NoSpace,      // its files announce more bytes than may be written
    Write,        // a file in the staging folder could not be written
};

// What a tar entry is, as far as extraction cares.
enum class EntryType {
    RegularFile, // a regular file with its own data (not a hard link)
    Directory,
    Other, // symbolic and hard links, devices, anything else
};

// One member to write, taken from memory or streamed from a file where it is.
struct Member {
    enum class Kind { Directory, Bytes, File };

    Kind kind = Kind::Directory;
    QString path;          // the member's path inside the archive
    QByteArray bytes;      // Kind::Bytes
    QString sourcePath;    // Kind::File
    bool skipWhenMissing = false; // Kind::File: leave the member out when the file cannot be opened

    static Member directory(QString path) { return {Kind::Directory, std::move(path), {}, {}, false}; }
    static Member fromBytes(QString path, QByteArray bytes) { return {Kind::Bytes, std::move(path), std::move(bytes), {}, false}; }
    static Member fromFile(QString path, QString sourcePath, bool skipWhenMissing)
    {
        return {Kind::File, std::move(path), {}, std::move(sourcePath), skipWhenMissing};
    }
};

// Writes the members, in order, to a temporary file beside `destination` that
// replaces it only once everything is written; on failure an earlier file there
// stays whole. A file member that cannot be read (and may not be skipped) ends
// the write with an error naming it.
Result<void, ExportError> writeArchive(const QString &destination, const std::vector<Member> &members);

// Extracts the entries that `entryFilter` accepts into the existing staging
// folder. Our own code creates every file, exclusively, under its checked name;
// stored owners, modes and times are ignored. Before an entry is written, the
// sizes announced so far must stay within `bytesAllowed`, "pack.json" within the
// manifest's limit and each capture and recording within its own; an entry's data
// must be exactly the size it announced, and the files may not expand beyond what
// PackLimits allows for their share of the compressed stream.
// On failure, everything extracted so far is removed again.
Result<void, ArchiveError> extractArchive(const QString &archive, const QString &stagingFolder,
                                          std::int64_t bytesAllowed);

// Whether an entry is one of a pack's: "pack.json"; the folders "captures" and
// "media" (a trailing "/" allowed); a regular file "captures/<name>" or
// "media/<name>" whose name is a safe file name. Compared character for character,
// so absolute paths, "." and ".." components and deeper paths never pass.
bool entryFilter(const QString &path, EntryType type);

} // namespace quillora::PackArchive
