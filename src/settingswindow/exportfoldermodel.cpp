/*
 * Gives the settings window the export folder, whose path stays with ExportManager. The model
 * keeps no copy: reads ask the manager, a chosen folder is handed to it, and its change notice is
 * passed on as folderPathChanged.
 */
#include "settingswindow/exportfoldermodel.h"

#include "export/exportmanager.h"
#include "export/filedialog.h"
#include "export/safefilename.h"
#include "settingswindow/settingslogging.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace quillora {

ExportFolderModel::ExportFolderModel(QObject *parent)
    : ExportFolderModel(ExportManager::shared(), &ExportFolderModel::runFolderDialog, parent)
{
}

// The manager is held by reference and must outlive the model. The chooser is a parameter, so the
// folder can be picked without the real dialog that the other constructor passes.
ExportFolderModel::ExportFolderModel(ExportManager &manager, FolderChooser chooseFolder, QObject *parent)
    : QObject(parent), m_manager(manager), m_chooseFolder(std::move(chooseFolder))
{
    connect(&m_manager, &ExportManager::exportFolderPathChanged, this, &ExportFolderModel::folderPathChanged);
}

QString ExportFolderModel::folderPath() const { return m_manager.exportFolderPath(); }

QString ExportFolderModel::structureExample() const { return structureExample(folderPath()); }

QString ExportFolderModel::structureExample(const QString &folderPath)
{
    // cleanPath drops a trailing slash first, so a path ending in "Notes/" is shown by the name
    // "Notes".
    QString folderName = lastPathComponent(QDir::cleanPath(folderPath));
    if (folderName.isEmpty())
        folderName = QStringLiteral("/"); // the root has no name of its own
    return QStringList{
        QStringLiteral("📁 ") + folderName + QLatin1Char('/'),
        QStringLiteral("├── MIT 18.06 Linear Algebra/"),
        QStringLiteral("│   ├── Lecture 01.md + images/"),
        QStringLiteral("│   └── Lecture 02.md + images/"),
        QStringLiteral("├── MacroInvestments/"),
        QStringLiteral("└── Unsorted/"),
    }
        .join(QLatin1Char('\n'));
}

void ExportFolderModel::changeFolder()
{
    const std::optional<QString> chosen = m_chooseFolder();
    // No answer from the chooser leaves the folder as it was.
    if (chosen)
        m_manager.setExportFolder(QUrl::fromLocalFile(*chosen));
}

void ExportFolderModel::openFolder()
{
    m_manager.openExportFolder();
    // Checked only after the call, because the folder may not exist before it. A plain file at
    // that path also fails isDir and is logged.
    if (!QFileInfo(folderPath()).isDir())
        qCWarning(lcSettings).noquote() << "The export folder" << folderPath() << "could not be made";
}

// Lets the user pick a single directory, with files hidden. The dialog is created for each call
// and destroyed on return.
std::optional<QString> ExportFolderModel::runFolderDialog()
{
    FileDialogSetup setup;
    setup.acceptMode = QFileDialog::AcceptOpen;
    setup.fileMode = QFileDialog::Directory;
    setup.options = QFileDialog::ShowDirsOnly;
    setup.acceptLabel = QStringLiteral("Select Folder");
    const std::unique_ptr<QFileDialog> dialog = makeFileDialog(setup);
    return runFileDialog(*dialog);
}

} // namespace quillora
