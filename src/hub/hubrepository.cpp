/*
 * Checks a repository id and revision in make() and derives the hub's URLs and the cache folder
 * name from them. The constructor is private, so the builders work on names that went through
 * isNamePart() and isRevision() first. File names are tested separately by isDataFile(), and
 * hubCacheRoot() finds the cache folder from the environment.
 */
#include "hub/hubrepository.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

namespace quillora {
namespace {

// Refusing "--" and a trailing "-" keeps cacheFolderName() unambiguous: it writes "/" as "--", so
// "a--b" and "a/b" would otherwise share a folder.
bool isNamePart(const QString &part)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]*$"));
    return pattern.match(part).hasMatch() && !part.contains(QLatin1String("..")) && !part.contains(QLatin1String("--"))
           && !part.endsWith(QLatin1Char('.')) && !part.endsWith(QLatin1Char('-'));
}

bool isRevision(const QString &revision)
{
    static const QRegularExpression segment(QStringLiteral("^[A-Za-z0-9._-]+$"));
    if (revision.isEmpty())
        return false;
    // Empty segments are kept by split(), so "a//b" or a leading slash fails the pattern, which
    // needs at least one character.
    const QStringList segments = revision.split(QLatin1Char('/'));
    for (const QString &part : segments) {
        if (!segment.match(part).hasMatch() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

} // namespace

Result<HubRepository, HubError> HubRepository::make(const QString &id, const QString &revision)
{
    const QStringList parts = id.split(QLatin1Char('/'));
    // One part is enough: "name" and "org/name" pass, while "a/b/c" has too many parts and "org/"
    // has an empty one.
    const bool validId = (parts.size() == 1 || parts.size() == 2) && std::all_of(parts.begin(), parts.end(), isNamePart);
    if (!validId)
        return Failure{HubError{HubError::Kind::InvalidName, id}};
    if (!isRevision(revision))
        return Failure{HubError{HubError::Kind::InvalidName, revision}};
    return HubRepository(id, revision);
}

bool HubRepository::revisionIsCommit() const { return isCommitHash(m_revision); }

QUrl HubRepository::resolveUrl(const QString &endpoint, const QString &file) const
{
    // The revision's slashes are quoted so that it stays one path segment: "refs/pr/1" becomes
    // "refs%2Fpr%2F1". Slashes in the file name are kept as separators.
    return QUrl::fromEncoded(endpoint.toUtf8() + '/' + m_id.toUtf8() + "/resolve/" + QUrl::toPercentEncoding(m_revision)
                             + '/' + QUrl::toPercentEncoding(file, "/"));
}

QUrl HubRepository::revisionInfoUrl(const QString &endpoint) const
{
    return QUrl::fromEncoded(endpoint.toUtf8() + "/api/models/" + m_id.toUtf8() + "/revision/"
                             + QUrl::toPercentEncoding(m_revision));
}

QString HubRepository::cacheFolderName() const
{
    // Works on a copy, because replace() changes the string in place.
    return QStringLiteral("models--") + QString(m_id).replace(QLatin1Char('/'), QLatin1String("--"));
}

bool HubRepository::isDataFile(const QString &fileName)
{
    if (fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')) || fileName.startsWith(QLatin1Char('.'))
        || !isNamePart(fileName))
        return false;
    static const QStringList tokenizerFiles{QStringLiteral("tokenizer.model"), QStringLiteral("merges.txt"),
                                            QStringLiteral("vocab.txt")};
    // The comparison is case-sensitive: "config.json" is accepted, "config.JSON" is not.
    return fileName.endsWith(QLatin1String(".safetensors")) || fileName.endsWith(QLatin1String(".json"))
           || tokenizerFiles.contains(fileName);
}

bool HubRepository::isCommitHash(const QString &text)
{
    // A shortened hash or one with capital letters does not match and is treated like a branch
    // name.
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{40}$"));
    return pattern.match(text).hasMatch();
}

QString hubCacheRoot()
{
    // A variable that is set but empty counts as unset and falls through to the next choice.
    if (const QString cache = qEnvironmentVariable("HF_HUB_CACHE"); !cache.isEmpty())
        return cache;
    if (const QString home = qEnvironmentVariable("HF_HOME"); !home.isEmpty())
        return home + QStringLiteral("/hub");
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/huggingface/hub");
}

} // namespace quillora
