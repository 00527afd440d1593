/*
 * Answers a model hub's HTTP requests from a table of repositories held in memory. The hub server
 * describes a repository and serves its small files; for a large one it redirects to the content
 * server, which finds the file again by the SHA-256 in the path. One mutex guards the table and
 * the content reply, so a test can change them while the servers are answering.
 */
#include "fakehub.h"

#include <QCryptographicHash>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace quillora::test {

FakeHub::FakeHub() : m_contentReply(rangedReply)
{
    hub.setHandler([this](const HttpRequest &request) { return answerHub(request); });
    content.setHandler([this](const HttpRequest &request) { return answerContent(request); });
}

void FakeHub::addFile(const QString &repositoryId, const QString &name, const QByteArray &bytes, bool large)
{
    std::lock_guard lock(m_mutex);
    Repository &repository = m_repositories[repositoryId];
    repository.files.insert(name, bytes);
    if (large)
        repository.large.insert(name);
    // Any change makes a new commit, as it would on the hub.
    QByteArray state = repositoryId.toUtf8();
    // The map is sorted by name, so the same files give the same commit in whatever order they
    // were added. Whether a file is large does not count.
    for (auto it = repository.files.begin(); it != repository.files.end(); ++it)
        state += it.key().toUtf8() + gitBlobId(*it);
    repository.commit = QString::fromLatin1(QCryptographicHash::hash(state, QCryptographicHash::Sha1).toHex());
}

QString FakeHub::commitOf(const QString &repositoryId) const
{
    std::lock_guard lock(m_mutex);
    // An unknown repository gives an empty string and is not added to the table.
    return m_repositories.value(repositoryId).commit;
}

QByteArray FakeHub::sha256Of(const QByteArray &bytes) const
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray FakeHub::gitBlobId(const QByteArray &bytes)
{
    // Git hashes a header before the content: for the two bytes "{}" that is "blob 2", a zero
    // byte, then "{}".
    return QCryptographicHash::hash("blob " + QByteArray::number(bytes.size()) + '\0' + bytes, QCryptographicHash::Sha1)
        .toHex();
}

// The reply runs with m_mutex held, so it must not call addFile(), commitOf() or
// setContentReply(), which would deadlock.
void FakeHub::setContentReply(std::function<HttpResponse(const HttpRequest &, const QByteArray &)> reply)
{
    std::lock_guard lock(m_mutex);
    m_contentReply = std::move(reply);
}

HttpResponse FakeHub::answerHub(const HttpRequest &request)
{
    std::lock_guard lock(m_mutex);
    const QString path = QUrl::fromPercentEncoding(request.path.toUtf8());
    for (auto it = m_repositories.begin(); it != m_repositories.end(); ++it) {
        const Repository &repository = *it;
        const QString apiPrefix = QStringLiteral("/api/models/") + it.key() + QStringLiteral("/revision/");
        // The revision after the prefix is not looked at: any name gets the current commit.
        if (path.startsWith(apiPrefix) && request.method == "GET") {
            nlohmann::json siblings = nlohmann::json::array();
            for (const QString &name : repository.files.keys())
                siblings.push_back({{"rfilename", name.toStdString()}});
            const nlohmann::json reply = {{"id", it.key().toStdString()},
                                          {"sha", repository.commit.toStdString()},
                                          {"siblings", siblings}};
            return HttpResponse::json(QByteArray::fromStdString(reply.dump()));
        }
        const QString resolvePrefix = QLatin1Char('/') + it.key() + QStringLiteral("/resolve/");
        if (!path.startsWith(resolvePrefix))
            continue;
        // "main/onnx/encoder.json" splits at the first slash into revision "main" and name
        // "onnx/encoder.json".
        const QString rest = path.mid(resolvePrefix.size());
        const QString revision = rest.section(QLatin1Char('/'), 0, 0);
        const QString name = rest.section(QLatin1Char('/'), 1);
        if ((revision != QLatin1String("main") && revision != repository.commit) || !repository.files.contains(name))
            return HttpResponse::notFound().withHeader("X-Error-Code", "EntryNotFound");
        const QByteArray bytes = repository.files.value(name);
        if (repository.large.contains(name)) {
            const QByteArray sha = sha256Of(bytes);
            // The plain ETag here hashes the SHA-256 text, not the content; a client must name the
            // blob by X-Linked-Etag.
            return HttpResponse::redirect(content.baseUrl() + QStringLiteral("/blobs/") + QString::fromLatin1(sha))
                .withHeader("X-Repo-Commit", repository.commit.toLatin1())
                .withHeader("X-Linked-Etag", '"' + sha + '"')
                .withHeader("X-Linked-Size", QByteArray::number(bytes.size()))
                .withHeader("ETag", "\"" + gitBlobId(sha) + "\"");
        }
        // The ETag is a weak one, so a client must strip W/ and the quotes to get the blob's name.
        return HttpResponse::ok(bytes)
            .withHeader("X-Repo-Commit", repository.commit.toLatin1())
            .withHeader("ETag", "W/\"" + gitBlobId(bytes) + "\"");
    }
    return HttpResponse::notFound().withHeader("X-Error-Code", "RepoNotFound").withHeader("X-Error-Message", "Repository not found");
}

HttpResponse FakeHub::answerContent(const HttpRequest &request)
{
    std::lock_guard lock(m_mutex);
    // "/blobs/<sha>" starts with a slash, so section 0 is empty and the hash is section 2.
    const QByteArray sha = request.path.section(QLatin1Char('/'), 2).toLatin1();
    for (const Repository &repository : std::as_const(m_repositories)) {
        for (const QString &name : repository.large) {
            const QByteArray bytes = repository.files.value(name);
            if (sha256Of(bytes) == sha)
                return m_contentReply(request, bytes);
        }
    }
    return HttpResponse::notFound();
}

} // namespace quillora::test
