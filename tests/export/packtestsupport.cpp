#include "packtestsupport.h"

#include <QDir>
#include <QDirIterator>

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

namespace quillora {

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
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, e.target.c_str());
            break;
        }
        ASSERT_EQ(archive_write_header(a, entry), ARCHIVE_OK) << archive_error_string(a);
        if (e.type == TarEntry::Type::File)
            archive_write_data(a, e.data.data(), e.data.size());
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
}

QStringList listTree(const QString &folder)
{
    QStringList paths;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir root(folder);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        paths << root.relativeFilePath(info.filePath()) + (info.isDir() && !info.isSymLink() ? "/" : "");
    }
    paths.sort();
    return paths;
}

} // namespace quillora::test
