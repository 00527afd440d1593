#pragma once

#include <QElapsedTimer>

#include <chrono>

struct sqlite3;

namespace quillora {

class Connection;

// Bounds how long any one statement may run on a connection while this lives:
// another library's database can hold an endless view or a recursive trigger. A
// statement that runs out is interrupted (SQLite's SQLITE_INTERRUPT), and
// `ranOut` tells the caller that this was why. Each statement gets the whole
// limit; the statements of the triggers it fires count as its own.
class StatementTimeLimit {
public:
    StatementTimeLimit(Connection &db, std::chrono::milliseconds limit);
    ~StatementTimeLimit();
    StatementTimeLimit(const StatementTimeLimit &) = delete;
    StatementTimeLimit &operator=(const StatementTimeLimit &) = delete;

    bool ranOut() const { return m_ranOut; }

private:
    static int onProgress(void *self);
    static int onTrace(unsigned type, void *self, void *statement, void *sql);

    sqlite3 *m_db;
    std::chrono::milliseconds m_limit;
    QElapsedTimer m_statement;
    bool m_ranOut = false;
};

} // namespace quillora
