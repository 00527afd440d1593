/*
 * Builds the raw material for the pack tests and measures what reading it costs. writeTar makes
 * complete compressed archives straight through libarchive, while tarEntryStart gives the
 * uncompressed opening of one, which a test compresses and extends with repeated. listTree shows
 * what a run left on disk. MemoryPeak relies on Linux's /proc files: construct it just before the
 * work, then ask it afterwards.
 */
#include "packtestsupport.h"

#include <QDir>
#include <QDirIterator>

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace quillora {

// The type name is printed because the numbers alone can look alike: the integer 2 and the real
// 2.0 both print as 2. The last branch takes what remains as bytes and shows them in hex, so "A"
// reads BLOB 41.
void PrintTo(const SqlValue &value, std::ostream *out)
{
    std::visit(
        [out](const auto &v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::nullptr_t>)
                *out << "NULL";
            else if constexpr (std::is_same_v<V, std::int64_t>)
                *out << "INTEGER " << v;
            else if constexpr (std::is_same_v<V, double>)
                *out << "REAL " << v;
            else if constexpr (std::is_same_v<V, QString>)
                *out << "TEXT \"" << v.toStdString() << '"';
            else
                *out << "BLOB " << v.toHex().toStdString();
        },
        value);
}

} // namespace quillora

namespace quillora::test {

void writeTar(const QString &file, const std::vector<TarEntry> &entries)
{
    archive *a = archive_write_new();
    archive_write_set_format_pax(a);
    archive_write_add_filter_zstd(a);
    ASSERT_EQ(archive_write_open_filename(a, QFile::encodeName(file).constData()), ARCHIVE_OK);
    for (const TarEntry &e : entries) {
        archive_entry *entry = archive_entry_new();
        // The path is stored as the test gives it, with no check of its form.
        archive_entry_set_pathname(entry, e.path.c_str());
        archive_entry_set_perm(entry, 0644);
        switch (e.type) {
        case TarEntry::Type::File:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, la_int64_t(e.data.size()));
            break;
        case TarEntry::Type::Directory:
            archive_entry_set_filetype(entry, AE_IFDIR);
            break;
        case TarEntry::Type::Symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.target.c_str());
            break;
        case TarEntry::Type::Hardlink:
            // A hard link is a regular entry with a link target, and it gets no size or data here.
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, e.target.c_str());
            break;
        }
        ASSERT_EQ(archive_write_header(a, entry), ARCHIVE_OK) << archive_error_string(a);
        if (e.type == TarEntry::Type::File)
            archive_write_data(a, e.data.data(), e.data.size());
        archive_entry_free(entry);
    }
    // Closing writes the end of the archive and flushes the compressor; the file isn't complete
    // before this.
    archive_write_close(a);
    archive_write_free(a);
}

QStringList listTree(const QString &folder)
{
    QStringList paths;
    // Hidden and special files are included, so leftovers can't go unseen. Links to folders are
    // listed but not entered.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir root(folder);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // isDir() follows links, so the second test keeps a link to a folder from getting the "/"
        // of a real one.
        paths << root.relativeFilePath(info.filePath()) + (info.isDir() && !info.isSymLink() ? "/" : "");
    }
    // The iterator promises no order, and the tests compare whole lists.
    paths.sort();
    return paths;
}

QByteArray tarEntryStart(const std::string &path, std::int64_t announcedSize, const QByteArray &data)
{
    struct Sink {
        QByteArray bytes;
        bool closed = false;
    } sink;
    // A lambda without captures can serve as the C callback; the sink reaches it through the
    // client pointer.
    const auto write = [](archive *, void *client, const void *buffer, size_t length) -> la_ssize_t {
        auto *to = static_cast<Sink *>(client);
        // Once the entry is started, the padding that libarchive adds on closing is refused.
        if (to->closed)
            return -1;
        to->bytes.append(static_cast<const char *>(buffer), qsizetype(length));
        return la_ssize_t(length);
    };
    archive *a = archive_write_new();
    archive_write_set_format_pax(a);
    // Turns blocking off, so the header reaches the sink at once and isn't held back to fill a
    // block.
    archive_write_set_bytes_per_block(a, 0);
    EXPECT_EQ(archive_write_open(a, &sink, nullptr, write, nullptr), ARCHIVE_OK);
    archive_entry *entry = archive_entry_new();
    archive_entry_set_pathname(entry, path.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, la_int64_t(announcedSize));
    EXPECT_EQ(archive_write_header(a, entry), ARCHIVE_OK) << archive_error_string(a);
    if (!data.isEmpty())
        archive_write_data(a, data.constData(), size_t(data.size()));
    archive_entry_free(entry);
    // The bytes are taken before freeing, which closes the archive and would pad the entry up to
    // its announced size. With closed set, the first such write fails, so 5 GiB of zeros aren't
    // collected.
    const QByteArray bytes = sink.bytes;
    sink.closed = true;
    archive_write_free(a);
    return bytes;
}

QByteArray repeated(const QByteArray &frame, int times)
{
    QByteArray out;
    // Reserving once avoids regrowing: ten million copies of "{}," take 30,000,000 bytes.
    out.reserve(frame.size() * times);
    for (int i = 0; i < times; ++i)
        out += frame;
    return out;
}

namespace {

// Finds a line such as "VmRSS:   1234 kB", where stoll skips the blanks and stops at the unit,
// giving 1234 * 1024 = 1263616. Returns 0 when the file or the line is missing.
std::int64_t statusBytes(const std::string &field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stoll(line.substr(field.size())) * 1024;
    }
    return 0;
}

} // namespace

MemoryPeak::MemoryPeak() : m_start(statusBytes("VmRSS:"))
{
    // Writing 5 resets the kernel's peak to the current resident size. The initializer has already
    // read the start by then.
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::int64_t MemoryPeak::bytesAboveStart() const
{
    return statusBytes("VmHWM:") - m_start;
}

} // namespace quillora::test
