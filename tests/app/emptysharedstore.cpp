#include "emptysharedstore.h"

#include "store/appdatabase.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace quillora::test {
namespace {

const QTemporaryDir &storeFolder()
{
    static const QTemporaryDir folder;
    return folder;
}

// Opens the shared store in the lasting folder, unless an earlier case opened it already.
Result<void, StoreError> openSharedInStoreFolder()
{
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(storeFolder().path()));
    auto opened = AppDatabase::openShared();
    qputenv("XDG_DATA_HOME", dataHome);
    return opened;
}

// Copies every page of `source` over `target`: the target then holds exactly what the
// source does, schema and migrations included.
bool copyDatabase(Connection &source, Connection &target)
{
    sqlite3_backup *backup = sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
    if (!backup)
        return false;
    const int stepped = sqlite3_backup_step(backup, -1);
    return sqlite3_backup_finish(backup) == SQLITE_OK && stepped == SQLITE_DONE;
}

} // namespace

void useEmptySharedStore()
{
    auto opened = openSharedInStoreFolder();
    ASSERT_TRUE(opened) << opened.error().message.toStdString();
    // A case without its own home may have opened it in the process's home, which lasts too.
    DatabaseQueue &shared = AppDatabase::shared().dbQueue();
    const QString file =
        shared.inDatabase([](Connection &db) { return QString::fromUtf8(sqlite3_db_filename(db.handle(), "main")); });
    ASSERT_TRUE(QFile::exists(file)) << "an earlier case opened the shared store in a home that is gone: "
                                     << file.toStdString();

    const QString emptyPath = storeFolder().path() + QStringLiteral("/empty.sqlite");
    QFile::remove(emptyPath);
    auto empty = AppDatabase::open(emptyPath);
    ASSERT_TRUE(empty) << empty.error().message.toStdString();
    const bool copied = (*empty)->dbQueue().inDatabase(
        [&](Connection &source) { return shared.inDatabase([&](Connection &target) { return copyDatabase(source, target); }); });
    ASSERT_TRUE(copied);
}

} // namespace quillora::test
