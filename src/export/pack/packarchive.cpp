/*
 * Writes a pack as a pax tar compressed with zstd, and extracts one into a staging folder. For
 * writing, writeMembers sends headers and data through libarchive, whose output reaches a
 * QSaveFile by way of writeToSaveFile and replaces the destination only on commit. For reading,
 * libarchive pulls expanded bytes through readExpanded, which also records how many compressed
 * bytes they took. Extraction checks each entry against the limits before and while copying it,
 * and uses those records to judge expansion. When an entry or a header fails, extractArchive calls
 * removeAll before it returns the error.
 */
#include "export/pack/packarchive.h"

#include "export/pack/compressedshares.h"
#include "export/pack/packcompression.h"
#include "export/pack/packlimits.h"
#include "export/safefilename.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>

namespace quillora::PackArchive {
namespace {

// Size of the decompression buffer and upper bound of each copy buffer, so memory use does not
// grow with the files.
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

// libarchive calls this with finished output. The error text set here is what
// ArchiveWriter::failure later reads back from the archive, so a full disk is reported in the
// file's own words.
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

// The size has to be known here, because tar stores it in the header, ahead of the data.
// libarchive copies the path, so the temporary UTF-8 bytes may go.
Entry makeEntry(const QString &path, bool directory, qint64 size)
{
    Entry entry(archive_entry_new());
    archive_entry_set_pathname_utf8(entry.get(), path.toUtf8().constData());
    archive_entry_set_filetype(entry.get(), directory ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(entry.get(), directory ? 0755 : 0644);
    archive_entry_set_size(entry.get(), directory ? 0 : size);
    return entry;
}

// Borrows the archive, which writeArchive frees; the destination serves only the error messages.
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
        // libarchive may take fewer bytes than offered, so the rest is offered again. A result of
        // 0 counts as a failure, or the loop would not end.
        while (length > 0) {
            const la_ssize_t written = archive_write_data(m_archive, bytes, size_t(length));
            if (written <= 0)
                return Failure{failure()};
            bytes += written;
            length -= written;
        }
        return {};
    }

    // Streams exactly as many bytes as the file had when its size was read. If the file grows
    // meanwhile, the extra bytes are left out, since the header has already announced the size.
    Result<void, ExportError> file(const Member &member)
    {
        QFile source(member.sourcePath);
        if (!source.open(QIODevice::ReadOnly)) {
            // Skipping is possible only here, before the header is written; later the archive
            // would hold a member without its data.
            if (member.skipWhenMissing)
                return {};
            return Failure{unreadable(source)};
        }
        const qint64 size = source.size();
        if (auto written = header(makeEntry(member.path, false, size)); !written)
            return written;
        // A file of 300 bytes gets a buffer of 300, one of 5 MiB a buffer of 1 MiB, and an empty
        // one a single byte.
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
        // A read that returns 0 at the end of the file sets no error, so that case needs words of
        // its own.
        const QString reason = source.error() == QFileDevice::NoError ? QStringLiteral("the file ended early")
                                                                        : source.errorString();
        return ExportError::couldNotSave(m_destination, QStringLiteral("“%1” can’t be read: %2")
                                                    .arg(QFileInfo(source.fileName()).fileName(), reason));
    }

    archive *m_archive;
    QString m_destination;
};

// Stops at the first member that fails; the caller then has to drop the output, which is
// incomplete.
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
    // Closing writes the end of the tar and of the zstd stream, so a write error may first show
    // here. Left to the deleter, which ignores the result, it would go unnoticed.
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

// Hands libarchive the expanded zstd stream: our decompressor keeps to the
// window limit, and no filter of libarchive's guesses at what the file is.
struct ExpandedSource {
    // Declared before the decompressor that is built on it, so it is destroyed after it.
    QFile file;
    std::unique_ptr<PackCompression::Decompressor> decompressor;
    // libarchive reads straight from this memory until it asks for the next piece, so it must not
    // be resized or reused in between.
    QByteArray buffer;
    std::int64_t expanded = 0; // bytes handed to libarchive so far
    CompressedShares shares;
};

// Each call overwrites the buffer with the next expanded piece. A read of 0 is passed on as it is,
// which libarchive takes as the end of the stream.
la_ssize_t readExpanded(archive *a, void *client, const void **buffer)
{
    auto *source = static_cast<ExpandedSource *>(client);
    const qint64 read = source->decompressor->read(source->buffer.data(), source->buffer.size());
    if (read < 0) {
        archive_set_error(a, EINVAL, "The zstd stream is damaged.");
        return ARCHIVE_FATAL;
    }
    source->expanded += read;
    // Recorded before libarchive sees the bytes, so the marks already reach every offset that
    // Extraction can ask about. If the first 1048576 expanded bytes took 50000 compressed ones,
    // the new mark is {1048576, 50000}.
    source->shares.record(source->expanded, source->decompressor->consumedBytes());
    *buffer = source->buffer.constData();
    return la_ssize_t(read);
}

// One extraction into the staging folder: what it may write, and what it wrote,
// so that a refused archive leaves nothing behind.
class Extraction {
public:
    Extraction(archive *a, CompressedShares &shares, QString stagingFolder, std::int64_t bytesAllowed)
        : m_archive(a), m_shares(shares), m_staging(std::move(stagingFolder)), m_bytesAllowed(bytesAllowed)
    {
    }

    // Decides about one entry in a fixed order: count, size, name, then the limits, and only then
    // is anything written. A failure leaves files behind until the caller runs removeAll.
    Result<void, ArchiveError> entry(archive_entry *entry)
    {
        // Counted before the filter, so skipped entries use up the limit too.
        if (++m_entries > PackLimits::maxArchiveEntries)
            return Failure{ArchiveError::BeyondLimits};
        // The limits below are checked against the announced size before any data is read, so an
        // entry without one cannot be judged.
        if (!archive_entry_size_is_set(entry))
            return Failure{ArchiveError::Damaged};
        const std::int64_t size = archive_entry_size(entry);
        const char *utf8 = archive_entry_pathname_utf8(entry);
        const EntryType type = entryType(entry);
        const QString path = utf8 ? QString::fromUtf8(utf8) : QString();
        if (size < 0)
            return Failure{ArchiveError::Damaged};
        // A name that cannot be given as UTF-8 arrives as null and is skipped like any entry that
        // is not the pack's.
        if (!utf8 || !entryFilter(path, type))
            return skip(size);
        if (type == EntryType::Directory) {
            makeFolder(path.endsWith(u'/') ? path.chopped(1) : path);
            return {};
        }
        // The manifest's limit is tested before the space and the other files' limits after it, so
        // an oversized manifest is BeyondLimits even when it would not fit either.
        const bool manifest = path == QLatin1String("pack.json");
        if (manifest && size > PackLimits::maxManifestBytes)
            return Failure{ArchiveError::BeyondLimits};
        // A file that fits nowhere is told as that, whatever a limit of ours says.
        if (size > m_bytesAllowed - m_announced)
            return Failure{ArchiveError::NoSpace};
        if (!manifest && size > largestFileAllowed(path))
            return Failure{ArchiveError::BeyondLimits};
        // With 100 bytes allowed and 70 announced, a file of 40 was refused above and one of 30
        // brings the total to 100. That check subtracts instead of adding, so a huge announced
        // size cannot overflow it. A second entry of the same name counts here too, although
        // extractFile then skips it.
        m_announced += size;
        return extractFile(path, size);
    }

    // Takes back every file and folder this extraction made.
    void removeAll()
    {
        // Files go first, because rmdir removes only empty folders.
        for (auto file = m_files.rbegin(); file != m_files.rend(); ++file)
            QFile::remove(*file);
        for (auto folder = m_folders.rbegin(); folder != m_folders.rend(); ++folder)
            QDir().rmdir(*folder);
    }

private:
    // Entries that are not the pack's still cost their expansion: bounded like a manifest.
    Result<void, ArchiveError> skip(std::int64_t size)
    {
        // One total for the whole extraction, so many small foreign entries are refused just as a
        // single large one is.
        m_skipped += size;
        if (m_skipped > PackLimits::maxManifestBytes)
            return Failure{ArchiveError::BeyondLimits};
        if (archive_read_data_skip(m_archive) != ARCHIVE_OK)
            return Failure{ArchiveError::Damaged};
        return {};
    }

    void makeFolder(const QString &name)
    {
        const QString folder = m_staging + u'/' + name;
        // mkdir returns false for a folder that exists, so each is listed once and removeAll
        // leaves alone those that were there before.
        if (QDir().mkdir(folder))
            m_folders.push_back(folder);
    }

    // A capture's or a recording's own limit.
    static std::int64_t largestFileAllowed(const QString &path)
    {
        // entryFilter lets through files in two folders only, so apart from the manifest, which
        // the caller excludes, whatever is not under "media/" is a capture.
        return path.startsWith(QLatin1String("media/")) ? PackLimits::maxRecordingBytes : PackLimits::maxCaptureBytes;
    }

    // What a file's `written` bytes pass twenty times their compressed share of the
    // stream since `start`, its first expanded offset, by.
    std::int64_t beyondRatio(std::int64_t written, std::int64_t start, std::int64_t compressedStart) const
    {
        // At a ratio of twenty, 1000 bytes written from a share of 30 pass it by 1000 - 600 = 400;
        // from a share of 50 or more the result is 0. Stopping at 0 keeps a file that shrank
        // little from making up for another.
        const std::int64_t share = m_shares.compressedAt(start + written) - compressedStart;
        return std::max<std::int64_t>(0, written - PackLimits::maxExpansionRatio * share);
    }

    // Copies the entry's data into a file created here, never over one, and
    // refuses data that is longer or shorter than the entry announced, or that
    // expands far beyond its share of the compressed stream.
    Result<void, ArchiveError> extractFile(const QString &path, std::int64_t size)
    {
        // An archive may hold "media/a" without a folder entry before it, so the folder is made
        // here when needed.
        const int slash = path.indexOf(u'/');
        if (slash > 0)
            makeFolder(path.left(slash));
        QFile out(m_staging + u'/' + path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // A second entry of the same name: the first one stays.
            return skip(size);
        }
        // Listed as soon as it exists, so a file that fails halfway is removed as well.
        m_files.push_back(out.fileName());
        // The manifest is text, which zstd rightly shrinks many times; it has a limit of its own.
        const bool bounded = path != QLatin1String("pack.json");
        // The position in the expanded stream that the tar reader has reached, which after the
        // header is where the entry's data begins. It counts the same bytes as the marks in
        // m_shares.
        const std::int64_t start = archive_filter_bytes(m_archive, 0);
        const std::int64_t compressedStart = m_shares.compressedAt(start);
        QByteArray chunk(qsizetype(chunkBytes), Qt::Uninitialized);
        std::int64_t written = 0;
        for (;;) {
            const la_ssize_t read = archive_read_data(m_archive, chunk.data(), size_t(chunk.size()));
            // Tested before the chunk is written, so the file on disk never grows past its
            // announced size.
            if (read < 0 || (written += read) > size)
                return Failure{ArchiveError::Damaged};
            // Adds this file's excess so far to that of the finished files. It is worked out
            // afresh from the file's start for each chunk, so it may also fall when later data
            // compresses less well.
            if (bounded && m_beyondRatio + beyondRatio(written, start, compressedStart) > PackLimits::maxBytesBeyondRatio)
                return Failure{ArchiveError::BeyondLimits};
            if (read == 0)
                break;
            if (out.write(chunk.constData(), read) != read)
                return Failure{ArchiveError::Write};
        }
        // The loop refuses only data that is too long; this catches an entry that ended early.
        if (written != size)
            return Failure{ArchiveError::Damaged};
        // Added once, when the file is complete; adding per chunk would count the same bytes again
        // and again.
        if (bounded)
            m_beyondRatio += beyondRatio(written, start, compressedStart);
        // Later entries begin at or after this offset, so the older marks can go and the list
        // stays short over a long archive.
        m_shares.forgetBefore(start + written);
        return {};
    }

    archive *m_archive;
    // The same object that readExpanded adds to, so it grows during calls to archive_read_data.
    CompressedShares &m_shares;
    QString m_staging;
    std::int64_t m_bytesAllowed;
    std::int64_t m_announced = 0; // the sizes of the entries written
    std::int64_t m_skipped = 0;
    std::int64_t m_entries = 0;
    std::int64_t m_beyondRatio = 0; // by the files written, as beyondRatio counts

    // In order of creation, which removeAll walks backwards.
    std::vector<QString> m_files;
    std::vector<QString> m_folders;
};

} // namespace

bool entryFilter(const QString &path, EntryType type)
{
    static const QString captures = QStringLiteral("captures");
    static const QString media = QStringLiteral("media");
    switch (type) {
    case EntryType::Directory: {
        // Only one slash is taken off: "captures/" passes, while "captures//" becomes "captures/"
        // and is refused.
        const QString folder = path.endsWith(u'/') ? path.chopped(1) : path;
        return folder == captures || folder == media;
    }
    case EntryType::RegularFile: {
        if (path == QLatin1String("pack.json"))
            return true;
        const int slash = path.indexOf(u'/');
        if (slash < 0)
            return false;
        // "media/1-a.mp4" splits into "media" and "1-a.mp4". A path with a leading slash gives an
        // empty folder name and is refused, and "captures/a/b" leaves "a/b" for isSafeFileName to
        // judge.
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
        // The chain stops at the first failure, so a null archive is never passed on. Format and
        // filter have to be set before the archive is opened.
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
            // The archive is freed on return, after this call, so whatever it still flushes goes
            // into a file that will be discarded.
            out.cancelWriting();
            return written;
        }
    }
    // Moves the temporary file over the destination, and also fails if an earlier write to it did.
    if (!out.commit())
        return Failure{ExportError::couldNotSave(destination, out.errorString())};
    return {};
}

Result<void, ArchiveError> extractArchive(const QString &archivePath, const QString &stagingFolder,
                                          std::int64_t bytesAllowed)
{
    // Declared before the archive, so it outlives it: libarchive holds a pointer to it for its
    // read callback.
    ExpandedSource source;
    source.file.setFileName(archivePath);
    if (!source.file.open(QIODevice::ReadOnly))
        return Failure{ArchiveError::Open};
    // peek leaves the file position at the start, where the decompressor has to begin.
    if (!PackCompression::isCompressedStart(source.file.peek(4)))
        return Failure{ArchiveError::NotAnArchive};
    source.decompressor = std::make_unique<PackCompression::Decompressor>(source.file);
    source.buffer = QByteArray(qsizetype(chunkBytes), Qt::Uninitialized);

    std::unique_ptr<archive, ReaderDeleter> a(archive_read_new());
    if (!a)
        return Failure{ArchiveError::NotAnArchive};
    // Only tar: with the raw format or every format enabled, any file at all would "extract".
    archive_read_support_format_tar(a.get());
    // Opening may already pull the first piece, so a stream that is damaged right at its start can
    // end as NotAnArchive.
    if (archive_read_open(a.get(), &source, nullptr, readExpanded, nullptr) != ARCHIVE_OK)
        return Failure{ArchiveError::NotAnArchive};
    Extraction extraction(a.get(), source.shares, stagingFolder, bytesAllowed);
    for (bool first = true;; first = false) {
        // The entry belongs to the archive and is reused for the next header, so nothing may keep
        // it beyond one round.
        archive_entry *entry = nullptr;
        const int next = archive_read_next_header(a.get(), &entry);
        // A tar without entries ends here too and counts as success, so success does not tell the
        // caller that "pack.json" was found.
        if (next == ARCHIVE_EOF)
            return {};
        // A warning still delivers a usable entry; only the graver results, which have lower
        // values, end the extraction.
        if (next < ARCHIVE_WARN) {
            extraction.removeAll();
            return Failure{first ? ArchiveError::NotAnArchive : ArchiveError::Damaged};
        }
        if (auto extracted = extraction.entry(entry); !extracted) {
            extraction.removeAll();
            return extracted;
        }
    }
}

} // namespace quillora::PackArchive
