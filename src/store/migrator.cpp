/*
 * Brings a database up to date by running the registered steps whose names are not recorded yet.
 * Each step and the row recording its name share one transaction, so a step is either applied and
 * recorded or leaves no trace. The first failure ends the run, while the migrations committed
 * before it stay.
 */
#include "store/migrator.h"

#include <algorithm>

namespace quillora {
namespace {

constexpr auto createBookkeeping =
    "CREATE TABLE IF NOT EXISTS \"grdb_migrations\" (\"identifier\" TEXT NOT NULL PRIMARY KEY)";

Result<void, StoreError> applyOne(Connection &db, const Migrator::Migration &migration)
{
    if (auto begun = db.executeScript("BEGIN IMMEDIATE;"); !begun)
        return begun;
    // Every failure after BEGIN must leave through here, or the transaction would stay open on the
    // shared connection.
    auto fail = [&db, &migration](const StoreError &error) -> Result<void, StoreError> {
        (void)db.executeScript("ROLLBACK;");
        StoreError named = error;
        // The two-argument arg() fills both places in one pass, so a percent sign in the name is
        // not taken for a placeholder.
        named.message = QStringLiteral("Migration “%1” failed: %2").arg(migration.name, error.message);
        return Failure{named};
    };
    if (auto stepped = migration.step(db); !stepped)
        return fail(stepped.error());
    // Yields one row per violation, starting with the child table's name, so an empty list means
    // every key holds.
    auto violations = db.fetchStrings("PRAGMA foreign_key_check");
    if (!violations)
        return fail(violations.error());
    if (!violations->empty())
        return fail(StoreError::sqlite(787, QStringLiteral("FOREIGN KEY constraint failed in table %1")
                                                .arg(violations->front())));
    if (auto recorded = db.execute("INSERT INTO \"grdb_migrations\" (\"identifier\") VALUES (?)", {migration.name});
        !recorded)
        return fail(recorded.error());
    if (auto committed = db.executeScript("COMMIT;"); !committed)
        return fail(committed.error());
    return {};
}

} // namespace

void Migrator::registerMigration(QString name, Step step)
{
    m_migrations.push_back({std::move(name), std::move(step)});
}

Result<std::vector<QString>, StoreError> Migrator::appliedMigrations(DatabaseQueue &queue)
{
    return queue.read([](Connection &db) -> Result<std::vector<QString>, StoreError> {
        auto exists = db.fetchInt("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'grdb_migrations'");
        if (!exists)
            return Failure{exists.error()};
        // A read cannot create the table, so a database without it reports no migrations.
        if (exists->value_or(0) == 0)
            return std::vector<QString>();
        return db.fetchStrings("SELECT \"identifier\" FROM \"grdb_migrations\" ORDER BY rowid");
    });
}

Result<void, StoreError> Migrator::migrate(DatabaseQueue &queue) const
{
    return queue.inDatabase([this](Connection &db) -> Result<void, StoreError> {
        if (auto created = db.executeScript(createBookkeeping); !created)
            return created;
        // Read once before the loop, so registered names must be unique: a repeated one would run
        // its step again, then fail on the primary key.
        auto applied = db.fetchStrings("SELECT \"identifier\" FROM \"grdb_migrations\"");
        if (!applied)
            return Failure{applied.error()};
        for (const Migration &migration : m_migrations) {
            if (std::find(applied->begin(), applied->end(), migration.name) != applied->end())
                continue;
            // Enforcement can only change outside a transaction.
            if (auto off = db.executeScript("PRAGMA foreign_keys = OFF;"); !off)
                return off;
            // The result is held back so that enforcement is switched on again after a failure
            // too.
            auto result = applyOne(db, migration);
            (void)db.executeScript("PRAGMA foreign_keys = ON;");
            if (!result)
                return result;
        }
        return {};
    });
}

} // namespace quillora
