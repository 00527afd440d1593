#pragma once

#include "base/result.h"
#include "hub/huberror.h"

#include <QString>
#include <QUrl>

namespace quillora {

// A model repository on the hub at one revision, with the names checked so that neither
// a URL nor a cache path can be bent by them ("org/name" plus a branch or a commit).
class HubRepository {
public:
    static Result<HubRepository, HubError> make(const QString &id, const QString &revision);

    const QString &id() const { return m_id; }
    const QString &revision() const { return m_revision; }
    // A revision that is a full commit hash is found in the cache without refs/.
    bool revisionIsCommit() const;

    // <endpoint>/<id>/resolve/<revision>/<file>, the revision quoted whole.
    QUrl resolveUrl(const QString &endpoint, const QString &file) const;
    // The hub's description of the revision, listing its files ("siblings").
    QUrl revisionInfoUrl(const QString &endpoint) const;
    // "models--org--name", the repository's folder in the hub cache.
    QString cacheFolderName() const;

    // Only files at the top of the repository that are plain data: weights, JSON and
    // tokenizer files. Code, pickles and anything in sub-folders are never fetched.
    static bool isDataFile(const QString &fileName);
    static bool isCommitHash(const QString &text);

private:
    HubRepository(QString id, QString revision) : m_id(std::move(id)), m_revision(std::move(revision)) {}

    QString m_id;
    QString m_revision;
};

// The hub cache folder: "HF_HUB_CACHE", else "HF_HOME"/hub, else the user's cache
// folder/huggingface/hub (start-up sets "HF_HUB_CACHE" into the application folder).
QString hubCacheRoot();

} // namespace quillora
