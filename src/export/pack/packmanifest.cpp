/*
 * Turns a pack file into a checked Manifest, choosing the route by the file's first bytes. Text
 * that is not zstd goes straight to the JSON parser, while a zstd file is first unpacked as an
 * archive into the staging folder and is read as one compressed JSON text if that reports
 * NotAnArchive. These routes meet in checkManifest, which tests the shape before the version. The
 * parser takes openers rather than open files because it reads the text twice, each time from the
 * start.
 */
#include "export/pack/packmanifest.h"

#include "export/pack/packarchive.h"
#include "export/pack/packcompression.h"
#include "export/pack/packjson.h"
#include "export/pack/packlimits.h"

#include <QFile>
#include <QStorageInfo>

#include <cmath>
#include <limits>
#include <memory>

namespace quillora::QuilloraPack {
namespace {

// Bytes enough to tell the other platform's containers and zstd apart.
constexpr qint64 signatureBytes = 4;
// Left free on a volume after a pack's files: a disk filled to the last byte
// breaks everything else that writes to it.
constexpr std::int64_t reservedBytes = std::int64_t(64) << 20;

TextOpener fileText(const QString &path)
{
    // An empty reader makes the parser refuse the text, so a file that cannot be opened here ends
    // as NotAPack rather than as an open error.
    return [path]() -> TextReader {
        // Shared because std::function needs a copyable callable and a QFile cannot be copied; the
        // file closes with the last copy of the reader.
        auto file = std::make_shared<QFile>(path);
        if (!file->open(QIODevice::ReadOnly))
            return {};
        return [file](char *buffer, qint64 size) { return file->read(buffer, size); };
    };
}

TextOpener compressedText(const QString &path)
{
    // The decompressor is built over `file`, so `file` is declared first and is destroyed last.
    struct Stream {
        QFile file;
        std::unique_ptr<PackCompression::Decompressor> decompressor;
    };
    return [path]() -> TextReader {
        auto stream = std::make_shared<Stream>();
        stream->file.setFileName(path);
        if (!stream->file.open(QIODevice::ReadOnly))
            return {};
        stream->decompressor = std::make_unique<PackCompression::Decompressor>(stream->file);
        return [stream](char *buffer, qint64 size) { return stream->decompressor->read(buffer, size); };
    };
}

// What the volume of `folder` has free; a volume we cannot ask about sets no bound.
std::int64_t availableBytes(const QString &folder)
{
    const QStorageInfo volume(folder);
    return volume.isValid() ? volume.bytesAvailable() : std::numeric_limits<std::int64_t>::max();
}

// What an archive's files may take: what both volumes have free, less the reserve.
std::int64_t bytesAllowed(const QString &stagingFolder, const QString &libraryFolder)
{
    std::int64_t available = availableBytes(stagingFolder);
    // The tighter volume decides. With an empty libraryFolder the staging volume alone counts.
    if (!libraryFolder.isEmpty())
        available = std::min(available, availableBytes(libraryFolder));
    // 100 MiB free allows 36 MiB; 40 MiB free allows 0 rather than a negative count.
    return std::max<std::int64_t>(0, available - reservedBytes);
}

bool isArrayOfObjects(const nlohmann::json &value)
{
    if (!value.is_array())
        return false;
    // An empty array passes: a table may have no rows.
    for (const auto &row : value) {
        if (!row.is_object())
            return false;
    }
    return true;
}

bool hasPackShape(const nlohmann::json &manifest)
{
    if (!manifest.is_object())
        return false;
    const auto format = manifest.find("format");
    // The type is tested first because get_ref throws on a value that is not a string.
    if (format == manifest.end() || !format->is_string() || format->get_ref<const std::string &>() != QuilloraPack::format)
        return false;
    const auto tables = manifest.find("tables");
    if (tables == manifest.end() || !tables->is_object())
        return false;
    // Table names are not checked here, and an object without tables passes.
    for (const auto &table : tables->items()) {
        if (!isArrayOfObjects(table.value()))
            return false;
    }
    return true;
}

// A whole-number "version" above the newest this build reads. A missing one, or
// one that is not a whole number, is accepted.
bool isNewerVersion(const nlohmann::json &manifest)
{
    const auto version = manifest.find("version");
    if (version == manifest.end())
        return false;
    // Unsigned comes first because is_number_integer is true for unsigned values too, and one of
    // 2^63 or more would turn negative as int64 and pass for an old version.
    if (version->is_number_unsigned())
        return version->get<std::uint64_t>() > std::uint64_t(newestVersion);
    if (version->is_number_integer())
        return version->get<std::int64_t>() > newestVersion;
    if (version->is_number_float()) {
        const double number = version->get<double>();
        // 1e3 is parsed as a float yet is the whole number 1000, so it is compared; 1000.5 fails
        // the floor test and is accepted like a missing version.
        return std::isfinite(number) && std::floor(number) == number && number > newestVersion;
    }
    return false;
}

Result<Manifest, PackFailure> checkManifest(std::optional<nlohmann::json> json, bool isArchive, const QByteArray &fileStart)
{
    if (!json || !hasPackShape(*json)) {
        // The signature is consulted after the JSON has failed, so it changes which error is
        // reported and never refuses a readable pack.
        if (!isArchive && hasOtherEditionSignature(fileStart))
            return Failure{PackError::MadeByOtherEdition};
        return Failure{PackError::NotAPack};
    }
    if (isNewerVersion(*json))
        return Failure{PackError::NewerVersion};
    return Manifest{std::move(*json), isArchive};
}

} // namespace

// Looks at the first four bytes and ignores the rest; fewer than four never match.
bool hasOtherEditionSignature(const QByteArray &bytes)
{
    if (bytes.size() < signatureBytes)
        return false;
    const QByteArray start = bytes.first(signatureBytes);
    if (start == "bvx1" || start == "bvx2" || start == "bvxn" || start == "bvx-")
        return true;
    const char algorithm = start[3];
    // The fourth byte must be a lowercase letter, a digit or a hyphen: "pbz4" matches, "pbzA" does
    // not.
    return start.startsWith("pbz")
        && ((algorithm >= 'a' && algorithm <= 'z') || (algorithm >= '0' && algorithm <= '9') || algorithm == '-');
}

Result<Manifest, PackFailure> readManifest(const QString &packFile, const QString &stagingFolder,
                                           const QString &libraryFolder)
{
    QFile file(packFile);
    if (!file.open(QIODevice::ReadOnly))
        return Failure{ExportError::couldNotOpen(packFile, file.errorString())};
    const QByteArray head = file.peek(signatureBytes);
    if (!PackCompression::isCompressedStart(head)) {
        // A file larger than any manifest we accept is not read.
        if (file.size() > PackLimits::maxManifestBytes)
            return Failure{hasOtherEditionSignature(head) ? PackError::MadeByOtherEdition : PackError::NotAPack};
        return checkManifest(parseWithinLimits(fileText(packFile)), false, head);
    }

    // Extraction comes before the manifest is checked, so a pack refused afterwards can leave
    // files in stagingFolder; nothing here removes them.
    auto extracted = PackArchive::extractArchive(packFile, stagingFolder, bytesAllowed(stagingFolder, libraryFolder));
    if (extracted)
        return checkManifest(parseWithinLimits(fileText(stagingFolder + QStringLiteral("/pack.json"))), true, {});
    switch (extracted.error()) {
    case PackArchive::ArchiveError::NotAnArchive:
        // The compressed text is expanded as the parser asks for it, so the parser's limits stop
        // it early and nothing is written to stagingFolder by this step.
        return checkManifest(parseWithinLimits(compressedText(packFile)), false, head);
    case PackArchive::ArchiveError::NoSpace:
        return Failure{PackError::NotEnoughSpace};
    case PackArchive::ArchiveError::Open:
        return Failure{ExportError::couldNotOpen(packFile, QStringLiteral("The file could not be read."))};
    case PackArchive::ArchiveError::Write:
        return Failure{ExportError::couldNotSave(stagingFolder, QStringLiteral("The pack’s files could not be written."))};
    case PackArchive::ArchiveError::Damaged:
    case PackArchive::ArchiveError::BeyondLimits:
    case PackArchive::ArchiveError::Encode:
        break;
    }
    // An archive that is refused is not tried again as anything else.
    return Failure{PackError::NotAPack};
}

} // namespace quillora::QuilloraPack
