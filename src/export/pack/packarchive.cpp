#include "export/pack/packarchive.h"

#include "export/safefilename.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace quillora::PackArchive {
namespace {

constexpr qint64 chunkBytes = qint64(1) << 20;

struct WriterDeleter {
    void operator()(archive *a) const { archive_write_free(a); }
};
struct ReaderDeleter {
    void operator()(archive *a) const { archive_read_free(a); }
};
struct EntryDeleter {
    void operator()(archive_entry *e) const { archive_entry_free(e); }
};
using Entry = std::unique_ptr<archive_entry, EntryDeleter>;

la_ssize_t writeToSaveFile(archive *a, void *client, const void *buffer, size_t length)
{
    auto *file = static_cast<QSaveFile *>(client);
    const qint64 written = file->write(static_cast<const char *>(buffer), qint64(length));
    if (written != qint64(length)) {
        archive_set_error(a, EIO, "%s", qPrintable(file->errorString()));
        return -1;
    }
    return la_ssize_t(written);
}

Entry makeEntry(const QString &path, bool directory, qint64 size)
{
    Entry entry(archive_entry_new());
    archive_entry_set_pathname_utf8(entry.get(), path.toUtf8().constData());
    archive_entry_set_filetype(entry.get(), directory ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(entry.get(), directory ? 0755 : 0644);
    archive_entry_set_size(entry.get(), directory ? 0 : size);
    return entry;
}

class ArchiveWriter {
public:
    ArchiveWriter(archive *a, QString destination) : m_archive(a), m_destination(std::move(destination)) {}

    Result<void, ExportError> header(const Entry &entry)
    {
        if (archive_write_header(m_archive, entry.get()) != ARCHIVE_OK)
            return Failure{failure()};
        return {};
    }

    Result<void, ExportError> data(const char *bytes, qint64 length)
    {
        while (length > 0) {
            const la_ssize_t written = archive_write_data(m_archive, bytes, size_t(length));
            if (written <= 0)
                return Failure{failure()};
            bytes += written;
            length -= written;
        }
        return {};
    }

    Result<void, ExportError> file(const Member &member)
    {
        QFile source(member.sourcePath);
        if (!source.open(QIODevice::ReadOnly)) {
            if (member.skipWhenMissing)
                return {};
            return Failure{unreadable(source)};
        }
        const qint64 size = source.size();
        if (auto written = header(makeEntry(member.path, false, size)); !written)
            return written;
        QByteArray chunk(qsizetype(std::min(chunkBytes, std::max<qint64>(size, 1))), Qt::Uninitialized);
        qint64 left = size;
        while (left > 0) {
            const qint64 read = source.read(chunk.data(), std::min<qint64>(left, chunk.size()));
            // Fewer bytes than the header announced: the file shrank or failed.
            if (read <= 0)
                return Failure{unreadable(source)};
            if (auto written = data(chunk.constData(), read); !written)
                return written;
            left -= read;
        }
        return {};
    }

    ExportError failure() const
    {
        const char *reason = archive_error_string(m_archive);
        return ExportError::couldNotSave(m_destination, reason ? QString::fromLocal8Bit(reason) : QStringLiteral("The archive could not be written."));
    }

private:
    ExportError unreadable(const QFile &source) const
    {
        const QString reason = source.error() == QFileDevice::NoError ? QStringLiteral("the file ended early")
                                                                        : source.errorString();
        return ExportError::couldNotSave(m_destination, QStringLiteral("“%1” can’t be read: %2")
                                                    .arg(QFileInfo(source.fileName()).fileName(), reason));
    }

    archive *m_archive;
    QString m_destination;
};

Result<void, ExportError> writeMembers(archive *a, const QString &destination, const std::vector<Member> &members)
{
    ArchiveWriter writer(a, destination);
    for (const Member &member : members) {
        switch (member.kind) {
        case Member::Kind::Directory:
            if (auto written = writer.header(makeEntry(member.path, true, 0)); !written)
                return written;
            break;
        case Member::Kind::Bytes:
            if (auto written = writer.header(makeEntry(member.path, false, member.bytes.size())); !written)
                return written;
            if (auto written = writer.data(member.bytes.constData(), member.bytes.size()); !written)
                return written;
            break;
        case Member::Kind::File:
            if (auto written = writer.file(member); !written)
                return written;
            break;
        }
    }
    if (archive_write_close(a) != ARCHIVE_OK)
        return Failure{writer.failure()};
    return {};
}

EntryType entryType(archive_entry *entry)
{
    // A tar hard link is a regular-file entry with a link target and no data.
    if (archive_entry_hardlink(entry) || archive_entry_symlink(entry))
        return EntryType::Other;
    switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
        return EntryType::RegularFile;
    case AE_IFDIR:
        return EntryType::Directory;
    default:
        return EntryType::Other;
    }
}

// Copies the current entry's data into a file created here, never over one.
Result<void, ArchiveError> extractFile(archive *a, const QString &stagingFolder, const QString &path)
{
    const int slash = path.indexOf(u'/');
    if (slash > 0)
        QDir(stagingFolder).mkdir(path.left(slash));
    QFile out(stagingFolder + u'/' + path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        // A second entry of the same name: the first one stays.
        archive_read_data_skip(a);
        return {};
    }
    QByteArray chunk(qsizetype(chunkBytes), Qt::Uninitialized);
    for (;;) {
        const la_ssize_t read = archive_read_data(a, chunk.data(), size_t(chunk.size()));
        if (read < 0)
            return Failure{ArchiveError::Decode};
        if (read == 0)
            return {};
        if (out.write(chunk.constData(), read) != read)
            return Failure{ArchiveError::Decode};
    }
}

} // namespace

bool entryFilter(const QString &path, EntryType type)
{
    static const QString captures = QStringLiteral("captures");
    static const QString media = QStringLiteral("media");
    switch (type) {
    case EntryType::Directory: {
        const QString folder = path.endsWith(u'/') ? path.chopped(1) : path;
        return folder == captures || folder == media;
    }
    case EntryType::RegularFile: {
        if (path == QLatin1String("pack.json"))
            return true;
        const int slash = path.indexOf(u'/');
        if (slash < 0)
            return false;
        const QString folder = path.left(slash);
        return (folder == captures || folder == media) && isSafeFileName(path.mid(slash + 1));
    }
    case EntryType::Other:
        return false;
    }
    return false;
}

Result<void, ExportError> writeArchive(const QString &destination, const std::vector<Member> &members)
{
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly))
        return Failure{ExportError::couldNotSave(destination, out.errorString())};
    {
        // Freed before the file is committed or dropped: freeing flushes into it.
        std::unique_ptr<archive, WriterDeleter> a(archive_write_new());
        if (!a || archive_write_set_format_pax(a.get()) != ARCHIVE_OK
            || archive_write_add_filter_zstd(a.get()) != ARCHIVE_OK
            // No zero padding after the zstd stream: zstd itself refuses trailing bytes.
            || archive_write_set_bytes_in_last_block(a.get(), 1) != ARCHIVE_OK
            || archive_write_open(a.get(), &out, nullptr, writeToSaveFile, nullptr) != ARCHIVE_OK) {
            const char *reason = a ? archive_error_string(a.get()) : nullptr;
            return Failure{ExportError::couldNotSave(
                destination, reason ? QString::fromLocal8Bit(reason) : QStringLiteral("The archive could not be started."))};
        }
        if (auto written = writeMembers(a.get(), destination, members); !written) {
            out.cancelWriting();
            return written;
        }
    }
    if (!out.commit())
        return Failure{ExportError::couldNotSave(destination, out.errorString())};
    return {};
}

Result<void, ArchiveError> extractArchive(const QString &archivePath, const QString &stagingFolder)
{
    std::unique_ptr<archive, ReaderDeleter> a(archive_read_new());
    if (!a)
        return Failure{ArchiveError::Decode};
    // Only tar and zstd: with the raw format or every format enabled, any file
    // at all would "extract".
    archive_read_support_format_tar(a.get());
    archive_read_support_filter_zstd(a.get());
    if (archive_read_open_filename(a.get(), QFile::encodeName(archivePath).constData(), size_t(chunkBytes)) != ARCHIVE_OK)
        return Failure{QFileInfo(archivePath).isReadable() ? ArchiveError::Decode : ArchiveError::Open};
    for (;;) {
        archive_entry *entry = nullptr;
        const int next = archive_read_next_header(a.get(), &entry);
        if (next == ARCHIVE_EOF)
            return {};
        if (next < ARCHIVE_WARN)
            return Failure{ArchiveError::Decode};
        const char *utf8 = archive_entry_pathname_utf8(entry);
        const EntryType type = entryType(entry);
        const QString path = utf8 ? QString::fromUtf8(utf8) : QString();
        if (!utf8 || !entryFilter(path, type)) {
            archive_read_data_skip(a.get());
            continue;
        }
        if (type == EntryType::Directory) {
            QDir(stagingFolder).mkdir(path.endsWith(u'/') ? path.chopped(1) : path);
            continue;
        }
        if (auto extracted = extractFile(a.get(), stagingFolder, path); !extracted)
            return extracted;
    }
}

} // namespace quillora::PackArchive
