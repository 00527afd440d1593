/*
 * Brings a revision's files from the hub to disk, into whichever layout the caller chose. Both
 * public calls build a HubLayout and pass it to fetchInto(), which does the same work for either:
 * look for a complete folder, lock, look again, list the files, read their metadata, then
 * download, verify and install each missing one. The layout decides where parts and finished files
 * go and when a revision counts as whole. Its finish() must come last, after every file is
 * installed, because it is what marks the revision complete. A failure on the way returns early
 * and leaves the installed files for the next attempt to find.
 */
#include "hub/hubclient.h"

#include "hub/filesha256.h"
#include "hub/hubcachelayout.h"
#include "hub/hubfolderlayout.h"
#include "hub/hubhttpsession.h"
#include "hub/hublogging.h"
#include "hub/hubprogress.h"
#include "hub/hubrepository.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

namespace quillora {
namespace {

struct RevisionFiles {
    QString commit;
    QStringList files;
};

// The hub's description of a revision: {"sha": <commit>, "siblings": [{"rfilename": …}, …]}.
Result<RevisionFiles, HubError> parseRevisionFiles(const QByteArray &bytes, const QString &repositoryId)
{
    // Malformed JSON, a missing key and a value of the wrong type all throw from the calls below,
    // so one handler turns each of them into BadReply.
    try {
        const nlohmann::json json = nlohmann::json::parse(bytes.begin(), bytes.end());
        RevisionFiles revision;
        revision.commit = QString::fromStdString(json.at("sha").get<std::string>());
        for (const nlohmann::json &sibling : json.at("siblings"))
            revision.files.append(QString::fromStdString(sibling.at("rfilename").get<std::string>()));
        // The commit goes on into request URLs and, in the cache layout, a folder name, so
        // anything but a commit hash stops here.
        if (!HubRepository::isCommitHash(revision.commit))
            return Failure{HubError{HubError::Kind::BadReply, QStringLiteral("no commit for “%1”").arg(repositoryId)}};
        return revision;
    } catch (const nlohmann::json::exception &error) {
        return Failure{HubError{HubError::Kind::BadReply,
                                QStringLiteral("the file list of “%1”: %2").arg(repositoryId, QString::fromUtf8(error.what()))}};
    }
}

// A large file's linked ETag is the SHA-256 of its bytes; small files carry a git
// object id instead, which says nothing checkable here.
Result<void, HubError> verify(const HubFile &file, const QString &partPath)
{
    // For these files the byte count enforced by download() is the only check made.
    if (!file.second.linked)
        return {};
    Result<QString, QString> digest = fileSha256(partPath);
    if (!digest)
        return Failure{HubError{HubError::Kind::Disk, QStringLiteral("%1: %2").arg(file.first, digest.error())}};
    // fileSha256() gives lower-case digits, while the hub's ETag keeps the case it was sent in.
    if (digest->compare(file.second.etag, Qt::CaseInsensitive) != 0) {
        qCWarning(lcHub).noquote() << file.first << "does not match its checksum, so it is fetched again next time:"
                                   << "the hub says" << file.second.etag << "and the bytes give" << *digest;
        // The part has its full size by now. Left in place, it would be taken as finished by the
        // next download(), which returns early at the expected size, and the same mismatch would
        // come back each time.
        QFile::remove(partPath);
        return Failure{HubError{HubError::Kind::HashMismatch, file.first}};
    }
    return {};
}

// What became of one fetch, for the log; the result passes through.
Result<QString, HubError> reportedFetch(Result<QString, HubError> fetched, const QString &repositoryId,
                                        const QString &revision)
{
    if (fetched)
        qCDebug(lcHub).noquote() << repositoryId << "at" << revision << "is in" << *fetched;
    else if (fetched.error().kind == HubError::Kind::Cancelled)
        qCDebug(lcHub).noquote() << "fetching" << repositoryId << "was cancelled";
    else
        qCInfo(lcHub).noquote() << "fetching" << repositoryId << "at" << revision
                                << "failed:" << fetched.error().description();
    return fetched;
}

} // namespace

HubClient::HubClient(QString endpoint) : m_endpoint(std::move(endpoint))
{
    while (m_endpoint.endsWith(QLatin1Char('/')))
        m_endpoint.chop(1);
}

Result<QString, HubError> HubClient::snapshot(const QString &repositoryId, const QString &revision,
                                              const QString &cacheRoot, const Progress &progress,
                                              const ShouldCancel &shouldCancel) const
{
    Result<HubRepository, HubError> repository = HubRepository::make(repositoryId, revision);
    if (!repository)
        return Failure{repository.error()};
    HubCacheLayout layout(cacheRoot, *repository);
    return reportedFetch(fetchInto(layout, *repository, progress, shouldCancel), repositoryId, revision);
}

Result<QString, HubError> HubClient::downloadToFolder(const QString &repositoryId, const QString &revision,
                                                      const QString &folder, const Progress &progress,
                                                      const ShouldCancel &shouldCancel) const
{
    Result<HubRepository, HubError> repository = HubRepository::make(repositoryId, revision);
    if (!repository)
        return Failure{repository.error()};
    if (!QDir().mkpath(folder))
        return Failure{HubError{HubError::Kind::Disk, QStringLiteral("%1: the folder could not be created").arg(folder)}};
    HubFolderLayout layout(folder, *repository);
    return reportedFetch(fetchInto(layout, *repository, progress, shouldCancel), repositoryId, revision);
}

// The lock is held from the second completeFolder() check until this method returns, so one caller
// at a time writes to the layout. The first check is made without it, which lets a complete
// revision be returned without waiting for another download.
Result<QString, HubError> HubClient::fetchInto(HubLayout &layout, const HubRepository &repository,
                                               const Progress &progress, const ShouldCancel &shouldCancel) const
{
    if (std::optional<QString> folder = layout.completeFolder()) {
        HubProgress(progress, 0).finish();
        return *folder;
    }
    // A second load of the same model (a model switch during a load, another window)
    // waits here, then finds the revision complete.
    QDir().mkpath(QFileInfo(layout.lockPath()).absolutePath());
    QLockFile lock(layout.lockPath());
    lock.setStaleLockTime(0); // a long download is not stale; a dead holder's lock is
    if (!lock.lock())
        return Failure{HubError{HubError::Kind::Disk, QStringLiteral("%1 could not be locked").arg(layout.lockPath())}};
    if (std::optional<QString> folder = layout.completeFolder()) {
        HubProgress(progress, 0).finish();
        return *folder;
    }

    // An endpoint may carry a user name and password, which must not reach the log.
    qCDebug(lcHub).noquote() << "fetching" << repository.id() << "from"
                             << QUrl(m_endpoint).toString(QUrl::RemoveUserInfo);
    HubHttpSession session(shouldCancel);
    Result<QByteArray, HubError> description = session.fetch(repository.revisionInfoUrl(m_endpoint), repository.id());
    if (!description)
        return Failure{description.error()};
    Result<RevisionFiles, HubError> revision = parseRevisionFiles(*description, repository.id());
    if (!revision)
        return Failure{revision.error()};

    // Every file is read at the listed commit, so a branch that moves meanwhile cannot
    // mix two revisions in one snapshot.
    Result<HubRepository, HubError> pinned = HubRepository::make(repository.id(), revision->commit);
    QList<HubFile> files;
    for (const QString &name : revision->files) {
        // Files the app has no use for are dropped before their metadata is requested, so they
        // cost no request and do not count towards the total.
        if (!HubRepository::isDataFile(name))
            continue;
        Result<HubFileMetadata, HubError> metadata = session.fileMetadata(pinned->resolveUrl(m_endpoint, name), name);
        if (!metadata)
            return Failure{metadata.error()};
        files.append({name, *metadata});
    }
    if (files.isEmpty())
        return Failure{HubError{HubError::Kind::NoDataFiles, repository.id()}};

    // With a 100-byte file in place and a 50-byte file of which 20 bytes were left by an earlier
    // attempt, these end as total 150, done 100 and part 20, and progress starts at 120 of 150.
    qint64 totalBytes = 0;
    qint64 doneBytes = 0;
    qint64 partBytes = 0; // what earlier attempts left to resume from
    for (const HubFile &file : files) {
        // Sizes come from the hub's headers; a sum past 64 bits is no real repository.
        if (file.second.size > std::numeric_limits<qint64>::max() - totalBytes)
            return Failure{HubError{HubError::Kind::BadReply,
                                    QStringLiteral("file sizes too large to add up for “%1”").arg(repository.id())}};
        // The test above subtracts instead of adding, so it cannot overflow itself; sizes are
        // never negative, because fromReply() refuses those.
        totalBytes += file.second.size;
        if (layout.hasFile(file))
            doneBytes += file.second.size;
        else
            partBytes += std::min(file.second.size, QFileInfo(layout.partPath(file)).size());
    }
    HubProgress reporter(progress, totalBytes);
    reporter.setBytesDone(doneBytes + partBytes);

    for (const HubFile &file : files) {
        // Asked again instead of remembered from the loop above: in the cache layout two names
        // with the same ETag and size share one blob, so installing the first also provides the
        // second.
        if (layout.hasFile(file))
            continue;
        const QString part = layout.partPath(file);
        QDir().mkpath(QFileInfo(part).absolutePath());
        // Holds whole files only. download() counts resumed bytes in what it reports, so adding
        // partBytes here would count them twice.
        const qint64 before = doneBytes;
        Result<void, HubError> downloaded = session.download(
            file.second.downloadUrl, part, file.second.size, file.first,
            [&](qint64 bytesInFile) { reporter.setBytesDone(before + bytesInFile); });
        if (!downloaded)
            return Failure{downloaded.error()};
        // The order matters: install() makes hasFile() true for this file, and later runs then
        // skip it without hashing it again.
        if (Result<void, HubError> checked = verify(file, part); !checked)
            return Failure{checked.error()};
        if (Result<void, HubError> installed = layout.install(file, part); !installed)
            return Failure{installed.error()};
        doneBytes += file.second.size;
        reporter.setBytesDone(doneBytes);
    }

    Result<QString, HubError> folder = layout.finish(revision->commit, files);
    // Progress reaches its end only if the layout could record the revision as complete.
    if (folder)
        reporter.finish();
    return folder;
}

} // namespace quillora
