#pragma once

#include "export/exportfeedback.h"
#include "export/libraryimport/libraryimporter.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <vector>

namespace quillora {

class AppDatabase;

// The File menu's "Import Library from Another Quillora…": the folder dialog, the
// other library opened, listed and offered in the picker, the chosen videos
// imported, and the result with its offer to restart. Dialogs and alerts are
// modal and come in their fixed order; opening, listing and importing copy
// databases and images, so they run on a worker thread meanwhile, with the busy
// cursor showing, and the window keeps serving playback. GUI thread.
class LibraryImportCommand : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the application")
public:
    // The steps that ask the user, and the relaunch, so tests can answer in their place.
    struct Interaction {
        LibraryImporter::FolderDialog chooseFolder;
        // The picker, modal: the chosen ids, or nothing when cancelled.
        std::function<std::optional<QSet<QString>>(const std::vector<LibraryImporter::SourceVideo> &)> pick;
        std::function<void()> relaunch;
    };

    LibraryImportCommand(AppDatabase &database, ExportFeedback &feedback, Interaction interaction,
                         QObject *parent = nullptr);

    // Does nothing while a run is under way.
    Q_INVOKABLE void runImport();

private:
    void runSteps();
    void showError(const LibraryImporter::ImportFailure &failure);

    AppDatabase &m_database;
    ExportFeedback &m_feedback;
    Interaction m_interaction;
    bool m_running = false;
};

// The desktop's folder dialog and picker window.
namespace LibraryImportDialogs {
std::optional<QString> chooseFolder(const LibraryImporter::FolderDialogRequest &request);
std::optional<QSet<QString>> pick(const std::vector<LibraryImporter::SourceVideo> &videos);
} // namespace LibraryImportDialogs

} // namespace quillora
