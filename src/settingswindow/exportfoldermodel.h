#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace quillora {

class ExportManager;

// The Export Folder section: the folder's path as stored, the example of the layout
// the export writes into it, and changing and opening the folder. Holds nothing of
// its own: everything follows the export manager.
class ExportFolderModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString folderPath READ folderPath NOTIFY folderPathChanged)
    Q_PROPERTY(QString structureExample READ structureExample NOTIFY folderPathChanged)
public:
    // Asks the user for a folder; nothing when the dialog is cancelled.
    using FolderChooser = std::function<std::optional<QString>()>;

    // Over the shared export manager and the area's folder dialog.
    explicit ExportFolderModel(QObject *parent = nullptr);
    ExportFolderModel(ExportManager &manager, FolderChooser chooseFolder, QObject *parent = nullptr);

    QString folderPath() const;
    // Six lines: the folder's own name, then a fixed example of what goes in it.
    QString structureExample() const;
    static QString structureExample(const QString &folderPath);

    // "Change": only a chosen folder becomes the export folder.
    Q_INVOKABLE void changeFolder();
    // "Open": makes the folder when it is missing, then shows it.
    Q_INVOKABLE void openFolder();

    // The folder dialog "Change" runs: folders only, new ones can be made there.
    static std::optional<QString> runFolderDialog();

signals:
    void folderPathChanged();

private:
    ExportManager &m_manager;
    FolderChooser m_chooseFolder;
};

} // namespace quillora
