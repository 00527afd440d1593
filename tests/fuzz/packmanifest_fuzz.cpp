// Feeds arbitrary bytes to the pack reader as a pack file: archive extraction,
// zstd decompression and the manifest checks must refuse cleanly, never crash,
// and never write outside the staging folder.
#include "export/pack/packmanifest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir root;
    const QString pack = root.path() + QStringLiteral("/input.quillora");
    const QString staging = root.path() + QStringLiteral("/staging");
    {
        QFile file(pack);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    QDir().mkpath(staging);
    auto read = quillora::QuilloraPack::readManifest(pack, staging);
    if (read.ok() && !read->json.is_object())
        std::abort();
    QDir(staging).removeRecursively();
    // Only the input and the staging folder may ever appear here.
    if (QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size() > 1)
        std::abort();
    return 0;
}
