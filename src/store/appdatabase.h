#pragma once

#include "base/result.h"
#include "store/databasequeue.h"
#include "store/migrator.h"
#include "store/storeerror.h"

#include <QString>

#include <memory>

namespace quillora {

// The application's one store: the serial queue to "quillora.sqlite" and every
// query the pages and services run. Query families live in their own source files
// (appdatabase_<family>.cpp); this header declares them all.
class AppDatabase {
public:
    // Opens (creating when missing) and migrates the database file at `path`.
    // The file is never deleted or replaced when this fails.
    static Result<std::unique_ptr<AppDatabase>, StoreError> open(const QString &path);

    // Creates the application folder and opens the shared instance in it. Start-up
    // calls this once and reports a failure; `shared()` then returns the instance.
    static Result<void, StoreError> openShared();
    static AppDatabase &shared();
    // The file the shared instance opens: <data home>/Quillora/quillora.sqlite.
    static QString defaultPath();

    // The ordered migrations; the library import migrates a second file with it.
    static Migrator migrator();

    DatabaseQueue &dbQueue() { return *m_queue; }

    // ---- videos, notes, transcripts, captures, chat ----

    // ---- briefs, entities, documents ----

    // ---- live sessions, coverages ----

    // ---- playlists ----

    // ---- full-text search ----

private:
    explicit AppDatabase(std::unique_ptr<DatabaseQueue> queue) : m_queue(std::move(queue)) {}

    std::unique_ptr<DatabaseQueue> m_queue;
};

} // namespace quillora
