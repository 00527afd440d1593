#pragma once

#include <QString>

namespace quillora {

// Why a model could not be fetched from the hub or read from disk. `detail` names the
// file, the HTTP status or the system's reason; `description()` is the sentence the
// user reads after "Model failed: " or "Download failed: ".
struct HubError {
    enum class Kind {
        InvalidName,  // a repository, revision or file name that is not safe to use
        Network,      // the hub or its content host could not be reached
        Http,         // the hub answered with an error status
        BadReply,     // a reply without the headers or JSON the hub always sends
        Incomplete,   // a transfer ended before the whole file arrived
        HashMismatch, // the file's SHA-256 differs from the hub's linked ETag
        Disk,         // the file could not be written (disk full, no permission)
        NoDataFiles,  // the repository has no files the app may fetch
        Cancelled,    // the caller asked to stop
    };

    Kind kind = Kind::Network;
    QString detail;

    QString description() const;
    // A file or folder that could not be written, with the system's reason.
    static HubError disk(const QString &what, const QString &reason);
};

} // namespace quillora
