/*
 * Holds the export folder's path, mirrors it in QSettings and creates the subfolders below it.
 * Construction loads the stored path, then lets a stored bookmark that still names a directory
 * replace it. That replacement and a folder picked by the user both go through
 * setExportFolderPath, which saves first and signals only a real change. Subfolder names end in
 * makeChildFolder, which checks the finished path before creating it.
 */
#include "export/exportmanager.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QQmlEngine>
#include <QSettings>
#include <QStandardPaths>

namespace quillora {

namespace {

const QString folderPathKey = QStringLiteral("exportFolderPath");
const QString folderBookmarkKey = QStringLiteral("exportFolderBookmark");

bool isControlCharacter(QChar c)
{
    return c.category() == QChar::Other_Control;
}

} // namespace

ExportManager::ExportManager(UrlOpener opener, QObject *parent)
    : QObject(parent)
    , m_opener(opener ? std::move(opener) : UrlOpener([](const QUrl &url) { QDesktopServices::openUrl(url); }))
{
    const QSettings settings;
    // contains() decides, not the value: a path stored as empty stays empty instead of falling
    // back to the default.
    m_exportFolderPath = settings.contains(folderPathKey) ? settings.value(folderPathKey).toString() : defaultFolderPath();
    // Has to follow the line above, because a resolving bookmark overwrites the loaded path.
    restoreFolderAccess();
}

ExportManager &ExportManager::shared()
{
    // Made on first use, so the application object must already exist to become its parent.
    static ExportManager *manager = new ExportManager({}, QCoreApplication::instance());
    return *manager;
}

ExportManager *ExportManager::create(QQmlEngine *, QJSEngine *)
{
    ExportManager *manager = &shared();
    // Keeps the QML engine from deleting the instance that C++ callers share.
    QQmlEngine::setObjectOwnership(manager, QQmlEngine::CppOwnership);
    return manager;
}

QString ExportManager::defaultFolderPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Quillora");
}

void ExportManager::setExportFolderPath(const QString &path)
{
    QSettings().setValue(folderPathKey, path);
    if (path == m_exportFolderPath)
        return;
    m_exportFolderPath = path;
    emit exportFolderPathChanged();
}

void ExportManager::setExportFolder(const QUrl &folder)
{
    // Only a local folder can be a bookmark; any other keeps the stored one.
    if (folder.isLocalFile())
        QSettings().setValue(folderBookmarkKey, QFileInfo(folder.toLocalFile()).absoluteFilePath().toUtf8());
    setExportFolderPath(folder.isLocalFile() ? folder.toLocalFile() : folder.path());
}

void ExportManager::restoreFolderAccess()
{
    const QVariant stored = QSettings().value(folderBookmarkKey);
    if (!stored.isValid())
        return;
    const QString path = QString::fromUtf8(stored.toByteArray());
    const QFileInfo folder(path);
    // A relative path would depend on the working directory, so only an absolute one counts.
    if (path.isEmpty() || !folder.isAbsolute() || !folder.isDir())
        return;
    setExportFolderPath(path);
}

QString ExportManager::playlistFolderName(const QString &playlistName)
{
    QString name = playlistName;
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.replace(QLatin1Char(':'), QLatin1Char('-'));
    for (QChar &c : name) {
        if (isControlCharacter(c))
            c = QLatin1Char('-');
    }
    // "." and ".." would name the export folder itself or its parent, so they become "-" and "--";
    // an empty name becomes "-". Longer runs such as "..." are ordinary names and stay.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = name.isEmpty() ? QStringLiteral("-") : QString(name.size(), QLatin1Char('-'));
    return name;
}

QString ExportManager::makePlaylistFolder(const QString &playlistName)
{
    return makeChildFolder(playlistFolderName(playlistName));
}

QString ExportManager::makeUnsortedFolder()
{
    return makeChildFolder(QStringLiteral("Unsorted"));
}

QString ExportManager::dialogStartFolder() const
{
    return QFileInfo(m_exportFolderPath).isDir() ? m_exportFolderPath : QDir::homePath();
}

QString ExportManager::makeChildFolder(const QString &component)
{
    // Cleaned so that the comparison below works on equal forms: a stored "/home/ann/Exports/"
    // would otherwise differ from the child's path(), "/home/ann/Exports".
    const QString parent = QDir::cleanPath(m_exportFolderPath);
    QString folder = QDir::cleanPath(parent + QLatin1Char('/') + component);
    // The name was made safe above; this is the check that it really stayed one
    // component below the export folder before anything is created.
    if (QFileInfo(folder).path() != parent || QFileInfo(folder).fileName() != component)
        folder = parent + QStringLiteral("/-");
    QDir().mkpath(folder);
    return folder;
}

void ExportManager::openExportFolder()
{
    QDir().mkpath(m_exportFolderPath);
    m_opener(QUrl::fromLocalFile(m_exportFolderPath));
}

} // namespace quillora
