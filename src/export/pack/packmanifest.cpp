#include "export/pack/packmanifest.h"

#include "export/pack/packarchive.h"
#include "export/pack/packcompression.h"

#include <QFile>

#include <cmath>

namespace quillora::QuilloraPack {
namespace {

// Bytes enough to tell the other platform's containers apart.
constexpr qint64 signatureBytes = 4;

std::optional<QByteArray> readStagedManifest(const QString &stagingFolder)
{
    QFile file(stagingFolder + QStringLiteral("/pack.json"));
    if (!file.open(QIODevice::ReadOnly) || file.size() > PackCompression::maxManifestBytes)
        return std::nullopt;
    QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return text;
}

bool isArrayOfObjects(const nlohmann::json &value)
{
    if (!value.is_array())
        return false;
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
    if (format == manifest.end() || !format->is_string() || format->get_ref<const std::string &>() != QuilloraPack::format)
        return false;
    const auto tables = manifest.find("tables");
    if (tables == manifest.end() || !tables->is_object())
        return false;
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
    if (version->is_number_unsigned())
        return version->get<std::uint64_t>() > std::uint64_t(newestVersion);
    if (version->is_number_integer())
        return version->get<std::int64_t>() > newestVersion;
    if (version->is_number_float()) {
        const double number = version->get<double>();
        return std::isfinite(number) && std::floor(number) == number && number > newestVersion;
    }
    return false;
}

Result<Manifest, PackFailure> checkManifest(const QByteArray &text, bool isArchive, const QByteArray &fileStart)
{
    auto json = nlohmann::json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    if (json.is_discarded() || !hasPackShape(json)) {
        if (!isArchive && hasOtherEditionSignature(fileStart))
            return Failure{PackError::MadeByOtherEdition};
        return Failure{PackError::NotAPack};
    }
    if (isNewerVersion(json))
        return Failure{PackError::NewerVersion};
    return Manifest{std::move(json), isArchive};
}

} // namespace

bool hasOtherEditionSignature(const QByteArray &bytes)
{
    if (bytes.size() < signatureBytes)
        return false;
    const QByteArray start = bytes.first(signatureBytes);
    if (start == "bvx1" || start == "bvx2" || start == "bvxn" || start == "bvx-")
        return true;
    const char algorithm = start[3];
    return start.startsWith("pbz")
        && ((algorithm >= 'a' && algorithm <= 'z') || (algorithm >= '0' && algorithm <= '9') || algorithm == '-');
}

Result<Manifest, PackFailure> readManifest(const QString &packFile, const QString &stagingFolder)
{
    if (PackArchive::extractArchive(packFile, stagingFolder).ok()) {
        if (auto text = readStagedManifest(stagingFolder))
            return checkManifest(*text, true, {});
    }

    QFile file(packFile);
    if (!file.open(QIODevice::ReadOnly))
        return Failure{ExportError::couldNotOpen(packFile, file.errorString())};
    // A file larger than any manifest we accept is not read into memory.
    if (file.size() > PackCompression::maxManifestBytes) {
        if (hasOtherEditionSignature(file.read(signatureBytes)))
            return Failure{PackError::MadeByOtherEdition};
        return Failure{PackError::NotAPack};
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Failure{ExportError::couldNotOpen(packFile, file.errorString())};
    if (auto text = PackCompression::tryDecompress(bytes))
        return checkManifest(*text, false, bytes);
    return checkManifest(bytes, false, bytes);
}

} // namespace quillora::QuilloraPack
