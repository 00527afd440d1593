/*
 * Builds a whole ZIP file in memory in one pass over the entries. Each entry's local header, name
 * and deflated data go straight into the archive, while its central directory record collects in a
 * second buffer. That buffer and the closing record are appended last, since they hold offsets and
 * sizes known only by then.
 */
#include "export/ziparchive.h"

#include <QtEndian>

#include <zlib.h>

namespace quillora {

namespace {

constexpr quint16 methodDeflate = 8;
constexpr quint16 versionNeeded = 20;
// Bit 11 tells readers that names are UTF-8, which matches the `toUtf8` call below.
constexpr quint16 flagUtf8Names = 1 << 11;
// A DOS date holds the years since 1980 from bit 9 up, the month in bits 5 to 8 and the day in the
// low five bits, so 1 January 1980 is 0 + 32 + 1 = 33.
constexpr quint16 dosDate1980 = (0 << 9) | (1 << 5) | 1;

void put16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void put32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

QByteArray rawDeflate(const QByteArray &data)
{
    z_stream stream{};
    // Negative window bits: a raw deflate stream, without zlib's header, as ZIP stores it.
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The bound is the worst case for this stream's settings, so a single `deflate` call with
    // `Z_FINISH` has room to end the stream without a loop. The buffer is cut to the real length
    // afterwards.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

} // namespace

QByteArray zipArchive(const std::vector<ZipEntry> &entries)
{
    QByteArray archive;
    QByteArray directory;
    for (const ZipEntry &entry : entries) {
        const QByteArray name = entry.name.toUtf8();
        const QByteArray packed = rawDeflate(entry.data);
        // The checksum covers the original bytes, not the packed ones, because readers check it
        // after inflating.
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(entry.data.constData()),
                                          uInt(entry.data.size())));
        // Taken before the header is written, so it marks where this entry starts. The first entry
        // is at 0, the second at 30 header bytes plus the first one's name and packed data.
        const quint32 offset = quint32(archive.size());

        put32(archive, 0x04034b50);
        put16(archive, versionNeeded);
        put16(archive, flagUtf8Names);
        put16(archive, methodDeflate);
        put16(archive, 0); // time
        put16(archive, dosDate1980);
        put32(archive, crc);
        put32(archive, quint32(packed.size()));
        put32(archive, quint32(entry.data.size()));
        put16(archive, quint16(name.size()));
        put16(archive, 0); // extra field
        archive += name;
        archive += packed;

        // These values must agree with the local header above; only the offset ties the record to
        // its entry.
        put32(directory, 0x02014b50);
        put16(directory, versionNeeded); // made by
        put16(directory, versionNeeded);
        put16(directory, flagUtf8Names);
        put16(directory, methodDeflate);
        put16(directory, 0);
        put16(directory, dosDate1980);
        put32(directory, crc);
        put32(directory, quint32(packed.size()));
        put32(directory, quint32(entry.data.size()));
        put16(directory, quint16(name.size()));
        put16(directory, 0); // extra field
        put16(directory, 0); // comment
        put16(directory, 0); // disk
        put16(directory, 0); // internal attributes
        put32(directory, 0); // external attributes
        put32(directory, offset);
        directory += name;
    }
    // Must be read before the directory is appended, while the archive's size is still the
    // directory's start.
    const quint32 directoryOffset = quint32(archive.size());
    archive += directory;
    put32(archive, 0x06054b50);
    put16(archive, 0);
    put16(archive, 0);
    // The count is written twice, for this disk and for the whole archive, which are the same in a
    // single-disk file. With no entries the result is just this 22-byte end record.
    put16(archive, quint16(entries.size()));
    put16(archive, quint16(entries.size()));
    put32(archive, quint32(directory.size()));
    put32(archive, directoryOffset);
    put16(archive, 0); // comment
    return archive;
}

} // namespace quillora
