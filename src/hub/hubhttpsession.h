#pragma once

#include "base/result.h"
#include "hub/huberror.h"
#include "hub/hubfilemetadata.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkReply;
class QNetworkRequest;

namespace quillora {

// The hub's HTTP exchanges as blocking calls: each runs its own event loop on the
// calling thread, so it is used from a worker thread (never the GUI thread) and owned
// there. Redirects are followed by hand, never from https to http.
class HubHttpSession {
public:
    using ShouldCancel = std::function<bool()>;
    // The bytes of the file on disk so far, reported as they are written.
    using BytesWritten = std::function<void(qint64 bytesInFile)>;

    explicit HubHttpSession(ShouldCancel shouldCancel = {});
    ~HubHttpSession();

    // HEAD of a resolve URL: follows only relative redirects (a renamed repository) and
    // reads the metadata from the first answer that redirects elsewhere or succeeds.
    Result<HubFileMetadata, HubError> fileMetadata(const QUrl &resolveUrl, const QString &fileName);
    // GET of a small reply such as the hub's JSON descriptions.
    Result<QByteArray, HubError> fetch(const QUrl &url, const QString &what);
    // Brings the file at `partPath` up to `expectedSize` bytes from `url`, continuing
    // from what is already there with a Range request; a 200 answer to that starts the
    // file over. A write failure removes the part; an interrupted transfer keeps it so
    // the next attempt resumes.
    Result<void, HubError> download(const QUrl &url, const QString &partPath, qint64 expectedSize,
                                    const QString &fileName, const BytesWritten &bytesWritten);

private:
    QNetworkRequest requestFor(const QUrl &url) const;
    // Runs the event loop until `reply` finishes or the caller cancels (then aborts it).
    bool waitFor(QNetworkReply *reply);
    Result<void, HubError> replyError(QNetworkReply *reply, const QString &what) const;
    Result<QUrl, HubError> redirectTarget(QNetworkReply *reply, const QUrl &from, const QString &what, bool relativeOnly,
                                          int hop) const;

    ShouldCancel m_shouldCancel;
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

} // namespace quillora
