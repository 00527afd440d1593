#pragma once

#include <QString>

namespace quillora {

// A failed store operation: SQLite's own result code and message, or one of ours
// (a row that does not decode, a value that cannot be stored).
struct StoreError {
    enum class Kind {
        Sqlite,        // SQLite refused the statement; `sqliteCode` says why
        Decoding,      // a row or JSON text does not have the record's shape
        InvalidValue,  // a value that the store cannot hold, such as a non-finite number
        NotFound,      // an update named an id that has no row
        Folder,        // the application folder could not be created
        ReadOnly,      // the database file can be read but not written
    };

    Kind kind = Kind::Sqlite;
    int sqliteCode = 0;
    QString message;

    static StoreError sqlite(int code, QString message) { return {Kind::Sqlite, code, std::move(message)}; }
    static StoreError decoding(QString message) { return {Kind::Decoding, 0, std::move(message)}; }
    static StoreError invalidValue(QString message) { return {Kind::InvalidValue, 0, std::move(message)}; }
    static StoreError notFound(QString message) { return {Kind::NotFound, 0, std::move(message)}; }

    QString description() const { return message; }
};

} // namespace quillora
