#pragma once

#include "base/result.h"
#include "store/connection.h"
#include "store/databasequeue.h"
#include "store/storeerror.h"

#include <QString>

#include <functional>
#include <vector>

namespace quillora {

// An ordered list of named schema steps. Applied names are kept in the table
// "grdb_migrations" (one text primary key, "identifier"), the bookkeeping the other
// edition's database files carry, so those files migrate here without replaying
// what they already have.
class Migrator {
public:
    using Step = std::function<Result<void, StoreError>(Connection &)>;
    struct Migration {
        QString name;
        Step step;
    };

    void registerMigration(QString name, Step step);
    const std::vector<Migration> &migrations() const { return m_migrations; }

    // Runs, in order, every migration whose name is not yet recorded. Each runs in
    // its own transaction with foreign-key enforcement suspended and all foreign
    // keys checked before commit; a failure rolls back that migration alone.
    Result<void, StoreError> migrate(DatabaseQueue &queue) const;

    // The names recorded in the database behind `queue`, in the order applied.
    static Result<std::vector<QString>, StoreError> appliedMigrations(DatabaseQueue &queue);

private:
    std::vector<Migration> m_migrations;
};

} // namespace quillora
