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

// Recognises a pack: extracted as a version 2 archive into the existing staging
// folder, else decompressed as a version 1 stream, else the file's bytes taken as
// a plain manifest; then the manifest's shape is checked. A file that cannot be
// read gives the file system's error.
Result<Manifest, PackFailure> readManifest(const QString &packFile, const QString &stagingFolder);

// Whether `bytes` begin like a pack of the other platform: a raw LZFSE stream
// ("bvx1", "bvx2", "bvxn", "bvx-") or an Apple Archive in an LZFSE compression
// stream ("pbz" and an algorithm letter).
bool hasOtherEditionSignature(const QByteArray &bytes);

} // namespace quillora::QuilloraPack
