#pragma once

#include "base/result.h"
#include "export/pack/quillorapack.h"

#include <QString>

#include <nlohmann/json.hpp>

namespace quillora::QuilloraPack {

struct Manifest {
    nlohmann::json json; // the checked manifest object
    bool isArchive = false; // it came out of a version 2 archive, whose files are in the staging folder
};

// Recognises a pack: a zstd stream holding a tar archive is extracted as version
// 2 into the existing staging folder (its files within the free space of the
// staging folder's volume and, when given, of `libraryFolder`'s); any other zstd
// stream is a version 1 manifest, and any other file a plain one. The manifest is
// read within PackLimits, then its shape is checked. A file that cannot be read
// gives the file system's error.
Result<Manifest, PackFailure> readManifest(const QString &packFile, const QString &stagingFolder,
                                           const QString &libraryFolder = {});

// Whether `bytes` begin like a pack of the other platform: a raw LZFSE stream
// ("bvx1", "bvx2", "bvxn", "bvx-") or an Apple Archive in an LZFSE compression
// stream ("pbz" and an algorithm letter).
bool hasOtherEditionSignature(const QByteArray &bytes);

} // namespace quillora::QuilloraPack
