#include "export/libraryimport/statementtimelimit.h"

#include "store/connection.h"

#include <sqlite3.h>

namespace quillora {
namespace {

// Virtual-machine steps between two looks at the clock.
constexpr int stepsPerCheck = 1000;

} // namespace

StatementTimeLimit::StatementTimeLimit(Connection &db, std::chrono::milliseconds limit)
    : m_db(db.handle()), m_limit(limit)
{
    m_statement.start();
    sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &StatementTimeLimit::onTrace, this);
    sqlite3_progress_handler(m_db, stepsPerCheck, &StatementTimeLimit::onProgress, this);
}

StatementTimeLimit::~StatementTimeLimit()
{
    sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
    sqlite3_trace_v2(m_db, 0, nullptr, nullptr);
}

int StatementTimeLimit::onProgress(void *self)
{
    auto *limit = static_cast<StatementTimeLimit *>(self);
    if (!limit->m_statement.hasExpired(limit->m_limit.count()))
        return 0;
    limit->m_ranOut = true;
    return 1;
}

int StatementTimeLimit::onTrace(unsigned type, void *self, void *, void *sql)
{
    // A trigger's statements are announced as "-- TRIGGER name" comments: they
    // belong to the statement that fired them and do not start its clock again.
    const char *text = static_cast<const char *>(sql);
    if (type == SQLITE_TRACE_STMT && !(text && text[0] == '-' && text[1] == '-'))
        static_cast<StatementTimeLimit *>(self)->m_statement.start();
    return 0;
}

} // namespace quillora
