/*
 * Runs the library import as one sequence: choose a folder, open it, list its videos, let the user
 * pick, copy the picks and show the result. Each step feeds the next, and the run ends at the
 * first cancel, error or empty list. The opened source is shared with the worker tasks and closed
 * by a scope guard on leaving.
 */
#include "export/libraryimport/libraryimportcommand.h"

#include "export/busywork.h"
#include "export/libraryimport/libraryimportmessages.h"
#include "store/appdatabase.h"

#include <QScopeGuard>

namespace quillora {

LibraryImportCommand::LibraryImportCommand(AppDatabase &database, ExportFeedback &feedback, Interaction interaction,
                                           QObject *parent)
    : QObject(parent), m_database(database), m_feedback(feedback), m_interaction(std::move(interaction))
{
}

void LibraryImportCommand::runImport()
{
    // The window stays responsive during a run, so the menu action can arrive again; that second
    // call ends here.
    if (m_running)
        return;
    m_running = true;
    runSteps();
    m_running = false;
}

void LibraryImportCommand::runSteps()
{
    const std::optional<QString> folder = LibraryImporter::chooseFolder(m_interaction.chooseFolder);
    if (!folder)
        return;
    auto opened = runBusy([folder = *folder] { return LibraryImporter::open(folder); });
    if (!opened) {
        showError(opened.error());
        return;
    }
    const std::shared_ptr<LibraryImporter::SourceLibrary> source = *opened;
    // On every way out from here, and after a relaunch request, so the temporary
    // copy is gone before the application quits.
    const auto closeSource = qScopeGuard([&source] { source->close(); });

    auto listed = runBusy([source] { return LibraryImporter::listVideos(*source); });
    if (!listed) {
        showError(listed.error());
        return;
    }
    if (listed->empty()) {
        m_feedback.showAlert(LibraryImportMessages::emptyLibrary());
        return;
    }
    const std::optional<QSet<QString>> chosen = m_interaction.pick(*listed);
    if (!chosen || chosen->isEmpty())
        return;
    AppDatabase *database = &m_database;
    auto imported = runBusy([ids = *chosen, source, database] {
        return LibraryImporter::importVideos(ids, *source, *database);
    });
    if (!imported) {
        showError(imported.error());
        return;
    }
    const int pressed = m_feedback.showAlert(LibraryImportMessages::result(*imported));
    // Relaunching needs both a new video and the first button. When all picks were already here,
    // videos is 0 and pressing button 0 only closes the alert.
    if (imported->videos > 0 && pressed == 0)
        m_interaction.relaunch();
}

void LibraryImportCommand::showError(const LibraryImporter::ImportFailure &failure)
{
    m_feedback.showAlert(LibraryImportMessages::importError(failure));
}

} // namespace quillora
