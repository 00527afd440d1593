#pragma once

#include "base/result.h"
#include "hub/huberror.h"

#include <QNetworkReply>
#include <QString>
#include <QUrl>

namespace quillora {

// What the hub says of one file at a revision, read from the headers of its resolve URL.
struct HubFileMetadata {
    QString commit;   // X-Repo-Commit: the 40-hex commit the revision points at
    QString etag;     // X-Linked-Etag (SHA-256 of a large file) else ETag, without W/ and quotes
    qint64 size = 0;  // X-Linked-Size else Content-Length
    bool linked = false; // a large (LFS) file, whose etag is its SHA-256
    QUrl downloadUrl; // where the bytes come from: the content host's Location, or the resolve URL

    // Reads the headers of an answered HEAD of `resolveUrl` (2xx or a redirect away).
    static Result<HubFileMetadata, HubError> fromReply(const QNetworkReply &reply, const QUrl &resolveUrl,
                                                       const QString &fileName);
};

} // namespace quillora
