/*
 * Keeps one revision as plain files in a folder and uses a JSON manifest to remember what they
 * are. A plain file name says nothing of its version, so hasFile() and completeFolder() believe a
 * file only if the manifest lists it and its size on disk agrees. install() updates the manifest
 * around each replacement, and finish() writes the final one with `complete` set. The manifest is
 * read from disk on each query and not held in memory, so the calls share state only through the
 * folder.
 */
#include "hub/hubfolderlayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <nlohmann/json.hpp>

namespace quillora {

HubFolderLayout::HubFolderLayout(QString folder, HubRepository repository)
    : m_folder(std::move(folder)), m_repository(std::move(repository))
{
}

std::optional<HubFolderLayout::Manifest> HubFolderLayout::readManifest() const
{
    QFile file(m_folder + QLatin1Char('/') + QLatin1String(manifestName));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    try {
        // Parsing and each at() or get() below can throw, which sends any missing or mistyped
        // field to the handler at the end.
        const nlohmann::json json = nlohmann::json::parse(bytes.begin(), bytes.end());
        Manifest manifest;
        manifest.repository = QString::fromStdString(json.at("repository").get<std::string>());
        manifest.revision = QString::fromStdString(json.at("revision").get<std::string>());
        manifest.commit = QString::fromStdString(json.at("commit").get<std::string>());
        manifest.complete = json.at("complete").get<bool>();
        for (const auto &[name, entry] : json.at("files").items()) {
            manifest.files.insert(QString::fromStdString(name),
                                  Entry{QString::fromStdString(entry.at("etag").get<std::string>()),
                                        entry.at("size").get<qint64>()});
        }
        // A folder last used for another repository or revision counts as having no manifest, so
        // none of its files are taken for this one's.
        if (manifest.repository != m_repository.id() || manifest.revision != m_repository.revision())
            return std::nullopt;
        return manifest;
    } catch (const nlohmann::json::exception &) {
        return std::nullopt; // a damaged manifest only costs a fresh download
    }
}

Result<void, HubError> HubFolderLayout::writeManifest(const Manifest &manifest) const
{
    nlohmann::json files = nlohmann::json::object();
    for (auto it = manifest.files.begin(); it != manifest.files.end(); ++it)
        files[it.key().toStdString()] = {{"etag", it->etag.toStdString()}, {"size", it->size}};
    const nlohmann::json json = {{"repository", manifest.repository.toStdString()},
                                 {"revision", manifest.revision.toStdString()},
                                 {"commit", manifest.commit.toStdString()},
                                 {"complete", manifest.complete},
                                 {"files", files}};
    const std::string text = json.dump();
    // QSaveFile writes to a temporary file and renames it on commit(), so a crash leaves either
    // the old manifest or the new one, not a torn mix.
    QSaveFile file(m_folder + QLatin1Char('/') + QLatin1String(manifestName));
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size())
        || !file.commit())
        return Failure{HubError::disk(QLatin1String(manifestName), file.errorString())};
    return {};
}

// Compares sizes only, which notices a deleted or truncated file without reading gigabytes; a
// change that keeps the size goes unnoticed.
bool HubFolderLayout::isInPlace(const QString &name, const Entry &entry) const
{
    const QFileInfo info(m_folder + QLatin1Char('/') + name);
    return info.isFile() && info.size() == entry.size;
}

bool HubFolderLayout::hasFile(const HubFile &file) const
{
    const std::optional<Manifest> manifest = readManifest();
    if (!manifest || !manifest->files.contains(file.first))
        return false;
    const Entry entry = manifest->files.value(file.first);
    // The first two comparisons ask whether the recorded version is the one the hub offers now,
    // the last whether it is still on disk.
    return entry.etag == file.second.etag && entry.size == file.second.size && isInPlace(file.first, entry);
}

QString HubFolderLayout::partPath(const HubFile &file) const
{
    // The ETag is part of the name, so bytes left from an older version of a file are not resumed
    // into a newer one: "a.bin" with ETag "ab12" waits in ".download/a.bin.ab12.incomplete".
    return m_folder + QStringLiteral("/.download/") + file.first + QLatin1Char('.') + file.second.etag
           + QStringLiteral(".incomplete");
}

Result<void, HubError> HubFolderLayout::install(const HubFile &file, const QString &partPath)
{
    Manifest manifest = readManifest().value_or(Manifest{m_repository.id(), m_repository.revision(), {}, false, {}});
    // From the first replaced file until finish(), the folder must not pass as a whole revision.
    manifest.complete = false;
    manifest.files.remove(file.first);
    // The manifest forgets the old file before it is replaced, so a crash in between
    // never leaves an entry that vouches for the wrong bytes.
    if (Result<void, HubError> written = writeManifest(manifest); !written)
        return written;
    const QString target = m_folder + QLatin1Char('/') + file.first;
    // QFile::rename() refuses to overwrite an existing file.
    QFile::remove(target);
    QFile part(partPath);
    if (!part.rename(target))
        return Failure{HubError::disk(file.first, part.errorString())};
    // Recorded only after the rename. A crash before this write leaves a good file without an
    // entry, which costs another download of it and nothing worse.
    manifest.files.insert(file.first, Entry{file.second.etag, file.second.size});
    return writeManifest(manifest);
}

Result<QString, HubError> HubFolderLayout::finish(const QString &commit, const QList<HubFile> &files)
{
    // Built afresh from `files`, so entries for files the revision no longer has drop out of the
    // manifest, though the files themselves stay in the folder.
    Manifest manifest{m_repository.id(), m_repository.revision(), commit, true, {}};
    for (const HubFile &file : files)
        manifest.files.insert(file.first, Entry{file.second.etag, file.second.size});
    if (Result<void, HubError> written = writeManifest(manifest); !written)
        return Failure{written.error()};
    // rmdir() removes only an empty folder, so other parts still waiting there survive, and its
    // failure does not matter.
    QDir(m_folder).rmdir(QStringLiteral(".download"));
    return m_folder;
}

QString HubFolderLayout::lockPath() const { return m_folder + QStringLiteral("/.hub-download.lock"); }

std::optional<QString> HubFolderLayout::completeFolder() const
{
    const std::optional<Manifest> manifest = readManifest();
    // An empty list would pass the loop below without a single file being checked.
    if (!manifest || !manifest->complete || manifest->files.isEmpty())
        return std::nullopt;
    for (auto it = manifest->files.begin(); it != manifest->files.end(); ++it) {
        if (!isInPlace(it.key(), *it))
            return std::nullopt;
    }
    return m_folder;
}

} // namespace quillora
