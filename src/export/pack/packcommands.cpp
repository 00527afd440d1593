/*
 * Runs pack imports and exports for the interface, one at a time. begin claims the busy state, a
 * panel may ask for a path, runInBackground does the work on another thread and reports back here,
 * and finish gives the state up again. Exports requested while busy are dropped, but imports wait
 * in a list from which finish starts the next. Each begin that returned true therefore needs
 * exactly one finish.
 */
#include "export/pack/packcommands.h"

#include "export/pack/packexport.h"
#include "export/pack/packimport.h"
#include "export/pack/packmessages.h"
#include "store/appdatabase.h"

#include <QApplication>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace quillora {

PackCommands::PackCommands(AppDatabase &database, ExportFeedback &feedback, PackPanels::Panels panels,
                           QObject *parent)
    : QObject(parent), m_database(database), m_feedback(feedback), m_panels(std::move(panels))
{
    connect(&m_exportSelection, &ExportVideosSelection::exportRequested, this, &PackCommands::exportVideosAsPack);
}

PackCommands::~PackCommands()
{
    // The worker uses the store and the files; it must not outlive the commands.
    if (m_running)
        m_running->waitForFinished();
}

void PackCommands::openPackPanel()
{
    if (!begin())
        return;
    const std::optional<QString> path = m_panels.open();
    // Given up before the import, which would otherwise find m_busy set and only queue itself. If
    // files began waiting while the panel was open, finish starts the first of them and the chosen
    // file goes to the end of the list.
    finish();
    if (path)
        importPackFile(*path);
}

void PackCommands::importPackFile(const QString &path)
{
    if (m_busy) {
        m_waitingImports.append(path);
        return;
    }
    // Cannot refuse, since m_busy was just seen to be false.
    begin();
    // The worker gets the database pointer and a copy of the path but not this, so it touches no
    // member of the commands.
    AppDatabase *database = &m_database;
    runInBackground([path, database] { return QuilloraPack::importPack(path, *database); },
                    [this, path](const Result<QuilloraPack::ImportSummary, QuilloraPack::PackFailure> &imported) {
                        if (!imported) {
                            showPackError(imported.error());
                            return;
                        }
                        emit libraryDidChange();
                        m_feedback.showAlert(PackMessages::importSummary(*imported, QFileInfo(path).fileName()));
                    });
}

void PackCommands::exportVideosAsPack(const QStringList &videoIds, const QString &suggestedName)
{
    if (!begin())
        return;
    // The set drops duplicate ids as well as their order.
    exportPack(QSet<QString>(videoIds.begin(), videoIds.end()), std::nullopt, suggestedName);
}

void PackCommands::exportPlaylistAsPack(const QString &playlistId, const QString &name)
{
    if (!begin())
        return;
    // A failed read is not reported: the empty set leads to "nothing to export".
    auto read = m_database.dbQueue().read(
        [&](Connection &db) { return QuilloraPack::fetchPlaylistVideoIds(db, playlistId); });
    QSet<QString> ids;
    if (read)
        ids = QSet<QString>(read->begin(), read->end());
    exportPack(ids, playlistId, name);
}

void PackCommands::serveLibrary(LibraryModel *library)
{
    // Call this once per library: a second call would connect everything again and run each
    // handler twice.
    if (!library)
        return;
    connect(library, &LibraryModel::packOpenRequested, this, &PackCommands::openPackPanel);
    connect(library, &LibraryModel::playlistPackExportRequested, this, &PackCommands::exportPlaylistAsPack);
    connect(library, &LibraryModel::videosPackExportRequested, this, &PackCommands::exportVideosAsPack);
    connect(library, &LibraryModel::exportSheetRequested, this,
            [this](const std::vector<Video> &videos, const QString &suggestedName) {
                // While something runs, begin would refuse the export that the sheet leads to, so
                // the sheet is not shown at all.
                if (!m_busy)
                    m_exportSelection.present(videos, suggestedName);
            });
}

// Expects that the caller's begin succeeded, and sees to the matching finish: directly when the
// panel is cancelled, otherwise through runInBackground.
void PackCommands::exportPack(const QSet<QString> &videoIds, const std::optional<QString> &playlistId,
                              const QString &suggestedName)
{
    const std::int64_t bytes = QuilloraPack::recordingsByteCount(videoIds, m_database);
    const std::optional<PackPanels::ExportChoice> choice = m_panels.save(suggestedName, bytes);
    if (!choice) {
        finish();
        return;
    }
    AppDatabase *database = &m_database;
    const PackPanels::ExportChoice chosen = *choice;
    runInBackground(
        [videoIds, playlistId, chosen, database] {
            return QuilloraPack::exportPack(videoIds, playlistId, chosen.path, chosen.includeRecordings, *database);
        },
        [this, path = chosen.path](const Result<void, QuilloraPack::PackFailure> &written) {
            if (written)
                m_feedback.revealFile(path);
            else
                showPackError(written.error());
        });
}

void PackCommands::showPackError(const QuilloraPack::PackFailure &failure)
{
    m_feedback.showAlert(PackMessages::packError(failure));
}

// Runs work on a thread of Qt's global pool and then done, with its result, on the thread of the
// commands.
template <typename Work, typename Done>
void PackCommands::runInBackground(Work work, Done done)
{
    using Outcome = decltype(work());
    // Override cursors form a stack, so this needs the one restore in the handler below.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto *watcher = new QFutureWatcher<Outcome>(this);
    m_running = watcher;
    // Connected before setFuture, so that even work that ends at once is noticed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, done = std::move(done)] {
        QApplication::restoreOverrideCursor();
        const Outcome outcome = watcher->result();
        // Not deleted directly, because the watcher is still emitting the signal that led here.
        watcher->deleteLater();
        done(outcome);
        // Comes after done, so a waiting import starts only once this outcome has been handed
        // over.
        finish();
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

bool PackCommands::begin()
{
    if (m_busy)
        return false;
    m_busy = true;
    emit isBusyChanged();
    return true;
}

void PackCommands::finish()
{
    m_busy = false;
    emit isBusyChanged();
    // importPackFile sets m_busy again, so the commands may already be busy when finish returns.
    // Waiting files are taken in the order they came.
    if (!m_waitingImports.isEmpty())
        importPackFile(m_waitingImports.takeFirst());
}

} // namespace quillora
