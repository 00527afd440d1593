#pragma once

#include "hub/hublayout.h"
#include "hub/hubrepository.h"

namespace quillora {

// The hub's shared cache layout under a cache root:
//   models--org--name/blobs/<etag>                 the bytes, named by their ETag
//   models--org--name/snapshots/<commit>/<file>    relative links to ../../blobs/<etag>
//   models--org--name/refs/<branch>                the branch's commit (40 hex, no newline)
// The snapshot links and the ref are written only after every blob is in place, so a
// ref (or, for a commit revision, a snapshot folder) means the revision is whole.
class HubCacheLayout : public HubLayout {
public:
    HubCacheLayout(const QString &cacheRoot, HubRepository repository);

    QString repositoryFolder() const { return m_folder; }

    bool hasFile(const HubFile &file) const override;
    QString partPath(const HubFile &file) const override;
    Result<void, HubError> install(const HubFile &file, const QString &partPath) override;
    Result<QString, HubError> finish(const QString &commit, const QList<HubFile> &files) override;
    std::optional<QString> completeFolder() const override;
    QString lockPath() const override;

private:
    QString blobPath(const HubFileMetadata &metadata) const;

    HubRepository m_repository;
    QString m_root;
    QString m_folder;
};

} // namespace quillora
