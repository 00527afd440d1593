#pragma once

#include "base/result.h"
#include "hub/huberror.h"
#include "hub/hubfilemetadata.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace quillora {

// A file of the revision with what the hub said of it.
using HubFile = std::pair<QString, HubFileMetadata>;

// Where a downloaded revision is kept on disk, and how it is marked complete so that a
// later load needs no request. Files arrive under a temporary name and move into
// place only when whole and verified.
class HubLayout {
public:
    virtual ~HubLayout() = default;

    // The file's verified bytes are already in place; nothing to transfer.
    virtual bool hasFile(const HubFile &file) const = 0;
    // The temporary name a download of the file is written to (and resumed from).
    virtual QString partPath(const HubFile &file) const = 0;
    // Moves a whole, verified part into place.
    virtual Result<void, HubError> install(const HubFile &file, const QString &partPath) = 0;
    // Marks the revision complete once all its files are in place; the folder holding them.
    virtual Result<QString, HubError> finish(const QString &commit, const QList<HubFile> &files) = 0;
    // The folder of a complete earlier download, found from the disk alone.
    virtual std::optional<QString> completeFolder() const = 0;
    // The lock file that keeps two downloads of the revision from writing the same parts.
    virtual QString lockPath() const = 0;
};

} // namespace quillora
