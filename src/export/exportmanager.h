#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQmlEngine;
class QJSEngine;

namespace quillora {

// The one service that knows the export folder: its path in the settings, the
// playlist and "Unsorted" subfolders the Markdown export writes into, and opening
// it in the file manager. One shared instance on the GUI thread, also the QML
// singleton of the settings page.
//
// The stored bookmark is the folder's absolute path: it resolves while that
// folder exists and is never stale.
class ExportManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString exportFolderPath READ exportFolderPath WRITE setExportFolderPath NOTIFY exportFolderPathChanged)
public:
    // How a folder is shown to the user; an empty one is the desktop's file manager.
    using UrlOpener = std::function<void(const QUrl &)>;

    // Reads "exportFolderPath" (else the Documents folder + "/Quillora"), then
    // restores the stored bookmark.
    // NOTE: the opener has no default: QML in Qt 6.4 makes a singleton of its own
    // from a default constructor and never calls create(), so the QML singleton
    // would not be the shared manager.
    explicit ExportManager(UrlOpener opener, QObject *parent = nullptr);

    static ExportManager &shared();
    static ExportManager *create(QQmlEngine *, QJSEngine *);

    static QString defaultFolderPath();

    QString exportFolderPath() const { return m_exportFolderPath; }
    // Every assignment is written to "exportFolderPath", even an unchanged one.
    void setExportFolderPath(const QString &path);

    // Stores the folder as the bookmark and makes it the export folder.
    Q_INVOKABLE void setExportFolder(const QUrl &folder);
    // A resolving bookmark rewrites the path; one that does not leaves everything as stored.
    void restoreFolderAccess();
    // The playlist's folder, always a direct child of the export folder; created
    // when possible (a failure is left for the export that writes into it).
    Q_INVOKABLE QString makePlaylistFolder(const QString &playlistName);
    Q_INVOKABLE QString makeUnsortedFolder();
    // Creates the export folder when it is missing, then opens it.
    Q_INVOKABLE void openExportFolder();
    // Where an export's folder dialog opens: the export folder when it exists, else
    // the home folder, never the folder the application happened to start in.
    QString dialogStartFolder() const;

    // The one path component a playlist name becomes: "/", ":" and control
    // characters made "-", and a name of only dots (or none) made of dashes.
    static QString playlistFolderName(const QString &playlistName);

signals:
    void exportFolderPathChanged();

private:
    QString makeChildFolder(const QString &component);

    UrlOpener m_opener;
    QString m_exportFolderPath;
};

} // namespace quillora
