/*
 * Opens the database file and keeps the one instance the process shares. open() yields a store
 * after the file has proved writable and its migrations have run; openShared() first creates the
 * folder, then keeps the result for shared() to hand out.
 */
#include "store/appdatabase.h"

#include "store/schema.h"
#include "store/storelogging.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdlib>

namespace quillora {
namespace {

std::unique_ptr<AppDatabase> &sharedInstance()
{
    static std::unique_ptr<AppDatabase> instance;
    return instance;
}

} // namespace

Result<std::unique_ptr<AppDatabase>, StoreError> AppDatabase::open(const QString &path)
{
    auto queue = DatabaseQueue::open(path);
    if (!queue)
        return Failure{queue.error()};
    // Found here, before any write: otherwise the first save fails with SQLite's
    // "attempt to write a readonly database".
    if ((*queue)->inDatabase([](Connection &db) { return db.isReadOnly(); }))
        return Failure{StoreError{StoreError::Kind::ReadOnly, 0,
                                  QStringLiteral("The library file “%1” can only be read, not changed.").arg(path)}};
    if (auto migrated = migrator().migrate(**queue); !migrated)
        return Failure{migrated.error()};
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<AppDatabase>(new AppDatabase(std::move(*queue)));
}

QString AppDatabase::defaultPath()
{
    // The uninstall script removes this same folder by its XDG path, so the two must change
    // together.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Quillora/quillora.sqlite");
}

Result<void, StoreError> AppDatabase::openShared()
{
    // A repeated call succeeds and leaves the open instance, and references to it, in place.
    if (sharedInstance())
        return {};
    const QString path = defaultPath();
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return Failure{StoreError{StoreError::Kind::Folder, 0,
                                  QStringLiteral("The folder “%1” could not be created.").arg(folder)}};
    auto opened = open(path);
    if (!opened)
        return Failure{opened.error()};
    sharedInstance() = std::move(*opened);
    return {};
}

AppDatabase &AppDatabase::shared()
{
    if (!sharedInstance()) {
        if (auto opened = openShared(); !opened) {
            qCCritical(lcStore).noquote() << "cannot open the database:" << opened.error().message;
            // A returned reference cannot carry an error, so a failed first open ends the process
            // here.
            std::abort();
        }
    }
    return *sharedInstance();
}

Migrator AppDatabase::migrator() { return appMigrator(); }

} // namespace quillora
