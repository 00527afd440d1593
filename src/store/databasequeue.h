#pragma once

#include "base/result.h"
#include "store/connection.h"
#include "store/storeerror.h"

#include <memory>
#include <mutex>
#include <type_traits>

namespace quillora {

// The one serial path to a database file: every read and write runs here, one at
// a time, in the order submitted, blocking its caller until done. Safe to call
// from any thread. Work must not call back into the same queue.
class DatabaseQueue {
public:
    static Result<std::unique_ptr<DatabaseQueue>, StoreError> open(const QString &path);

    // Runs `work(Connection&)` in a read-only transaction: any write inside fails.
    // `work` returns a Result; its failure is passed on.
    template <typename Work>
    auto read(Work &&work) -> std::invoke_result_t<Work, Connection &>
    {
        std::lock_guard lock(m_mutex);
        return inTransaction(std::forward<Work>(work), true);
    }

    // Runs `work(Connection&)` in one transaction, committed when it succeeds and
    // rolled back when it fails.
    template <typename Work>
    auto write(Work &&work) -> std::invoke_result_t<Work, Connection &>
    {
        std::lock_guard lock(m_mutex);
        return inTransaction(std::forward<Work>(work), false);
    }

    // Runs `work` with no transaction around it, for work that manages its own
    // (the migrator must switch foreign keys off outside any transaction).
    template <typename Work>
    auto inDatabase(Work &&work) -> std::invoke_result_t<Work, Connection &>
    {
        std::lock_guard lock(m_mutex);
        return work(*m_connection);
    }

private:
    explicit DatabaseQueue(std::unique_ptr<Connection> connection) : m_connection(std::move(connection)) {}

    template <typename Work>
    auto inTransaction(Work &&work, bool readOnly) -> std::invoke_result_t<Work, Connection &>
    {
        Connection &db = *m_connection;
        if (auto begun = db.executeScript(readOnly ? "BEGIN DEFERRED; PRAGMA query_only = 1;" : "BEGIN IMMEDIATE;");
            !begun)
            return Failure{begun.error()};
        auto result = work(db);
        if (readOnly) {
            (void)db.executeScript("PRAGMA query_only = 0; COMMIT;");
            return result;
        }
        if (!result) {
            (void)db.executeScript("ROLLBACK;");
            return result;
        }
        if (auto committed = db.executeScript("COMMIT;"); !committed) {
            (void)db.executeScript("ROLLBACK;");
            return Failure{committed.error()};
        }
        return result;
    }

    std::mutex m_mutex;
    std::unique_ptr<Connection> m_connection;
};

} // namespace quillora
