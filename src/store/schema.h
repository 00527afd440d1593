#pragma once

#include "store/migrator.h"

#include <QStringList>

namespace quillora {

// Every migration of "quillora.sqlite", in registration order. The tables, columns
// and their order are a stored format: pack files and the other edition's library
// rely on them, so a change is always a new migration at the end.
Migrator appMigrator();

// Creates an external-content FTS5 table over `columns` of `contentTable`, linked by
// the implicit rowid, with the three triggers that keep it in step, and indexes the
// rows already there.
Result<void, StoreError> createSynchronizedFts(Connection &db, const QString &ftsTable, const QString &contentTable,
                                               const QStringList &columns);

} // namespace quillora
