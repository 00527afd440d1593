#pragma once

#include "base/result.h"
#include "hub/huberror.h"

#include <QString>

#include <functional>

namespace quillora {

class HubLayout;
class HubRepository;

// Fetches a model repository's data files from the hub and hands back the folder that
// holds them. A revision already complete on disk is returned without any request.
// Otherwise the client lists the revision's files, reads each file's metadata, and
// downloads what is missing (resuming parts), checking every large file's SHA-256
// against the hub's linked ETag before it is moved into place.
//
// The calls block, running their own event loop on the calling thread: make them from a
// worker thread, never the GUI thread. Progress and cancellation callbacks are called
// on that thread.
class HubClient {
public:
    // One fraction over the bytes of all the files: rises only, reaches 1 once, at the end.
    using Progress = std::function<void(double fractionCompleted)>;
    using ShouldCancel = std::function<bool()>;

    // `endpoint` without a trailing slash; HubSettings::endpoint() for the stored one.
    explicit HubClient(QString endpoint);

    // Into the shared hub cache at `cacheRoot` (hubCacheRoot() for the usual one); gives
    // the revision's snapshot folder, models--org--name/snapshots/<commit>.
    Result<QString, HubError> snapshot(const QString &repositoryId, const QString &revision, const QString &cacheRoot,
                                       const Progress &progress = {}, const ShouldCancel &shouldCancel = {}) const;

    // Into one plain folder of its own (created as needed), the files side by side;
    // gives `folder`.
    Result<QString, HubError> downloadToFolder(const QString &repositoryId, const QString &revision,
                                               const QString &folder, const Progress &progress = {},
                                               const ShouldCancel &shouldCancel = {}) const;

private:
    Result<QString, HubError> fetchInto(HubLayout &layout, const HubRepository &repository, const Progress &progress,
                                        const ShouldCancel &shouldCancel) const;

    QString m_endpoint;
};

} // namespace quillora
