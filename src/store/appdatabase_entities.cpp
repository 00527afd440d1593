/*
 * Stores entities and their appearances in videos, and folds one entity into another. Methods
 * without a Connection parameter queue their own read or write, while those taking one run inside
 * the caller's, which lets mergeEntities chain fetches, an update and a delete in a single write.
 * Appearances point to their entity through entityId, so a merge moves them before it removes the
 * source.
 */
#include "store/appdatabase.h"

#include <QSet>

namespace quillora {
namespace {

// The inner join drops entities without appearances. DISTINCT counts videos rather than rows:
// three appearances in one video count as 1, so a minimum of 2 leaves that entity out.
constexpr auto crossVideoEntitiesSql = "SELECT entities.* FROM entities\n"
                                       "JOIN entity_appearances ON entity_appearances.entityId = entities.id\n"
                                       "GROUP BY entities.id\n"
                                       "HAVING COUNT(DISTINCT entity_appearances.videoId) >= ?\n"
                                       "ORDER BY COUNT(DISTINCT entity_appearances.videoId) DESC";

// The source's names the target does not know yet, spelled as written. The known
// set is fixed before the walk, so two source names differing only in case both stay.
QStringList namesNewToTarget(const Entity &source, const Entity &target)
{
    // The canonical name belongs in the set so that it never returns as an alias. With target
    // "Mars" and source "MARS" with alias "Ares", only "Ares" is kept.
    QSet<QString> known{target.canonicalName.toLower()};
    for (const QString &alias : target.aliases)
        known.insert(alias.toLower());
    QStringList kept;
    const QStringList sourceNames = QStringList{source.canonicalName} + source.aliases;
    for (const QString &name : sourceNames) {
        if (!known.contains(name.toLower()))
            kept.append(name);
    }
    return kept;
}

} // namespace

Result<void, StoreError> AppDatabase::saveEntity(const Entity &entity)
{
    return m_queue->write([&](Connection &db) { return saveRecord(db, entity); });
}

Result<std::optional<Entity>, StoreError> AppDatabase::findEntityByName(const QString &name)
{
    return m_queue->read([&](Connection &db) {
        // NOCASE in SQLite folds ASCII letters only, whereas toLower() in namesNewToTarget also
        // folds accented ones. Aliases are not searched here.
        return fetchOne<Entity>(db, "SELECT * FROM entities WHERE canonicalName COLLATE NOCASE = ? LIMIT 1", {name});
    });
}

Result<std::optional<Entity>, StoreError> AppDatabase::fetchEntity(Connection &db, const QString &entityId)
{
    return fetchById<Entity>(db, entityId);
}

Result<std::vector<Entity>, StoreError> AppDatabase::fetchAllEntities()
{
    return m_queue->read(
        [](Connection &db) { return fetchAll<Entity>(db, "SELECT * FROM entities ORDER BY canonicalName ASC"); });
}

Result<void, StoreError> AppDatabase::updateEntity(Connection &db, const Entity &entity)
{
    return updateRecord(db, entity);
}

Result<void, StoreError> AppDatabase::insertEntityAppearance(const EntityAppearance &appearance)
{
    return m_queue->write([&](Connection &db) { return insertRecord(db, appearance); });
}

Result<void, StoreError> AppDatabase::replaceEntityAppearances(const QString &videoId,
                                                               const std::vector<EntityAppearance> &appearances)
{
    return m_queue->write([&](Connection &db) -> Result<void, StoreError> {
        // Clearing first means that an empty list leaves the video with no appearances.
        if (auto deleted = deleteRowsForVideo<EntityAppearance>(db, videoId); !deleted)
            return Failure{deleted.error()};
        for (const EntityAppearance &appearance : appearances) {
            // Callers must pass rows of this video only, because Q_ASSERT is compiled out when
            // QT_NO_DEBUG is set.
            Q_ASSERT(appearance.videoId == videoId);
            if (auto inserted = insertRecord(db, appearance); !inserted)
                return inserted;
        }
        return {};
    });
}

Result<std::vector<EntityAppearance>, StoreError> AppDatabase::fetchEntityAppearances(const QString &entityId)
{
    return m_queue->read([&](Connection &db) {
        return fetchAll<EntityAppearance>(
            db, "SELECT * FROM entity_appearances WHERE entityId = ? ORDER BY videoId ASC", {entityId});
    });
}

Result<void, StoreError> AppDatabase::mergeEntities(const QString &sourceId, const QString &targetId)
{
    // Merging an entity into itself would delete it with its appearances.
    if (sourceId == targetId)
        return {};
    return m_queue->write([&](Connection &db) -> Result<void, StoreError> {
        auto source = fetchEntity(db, sourceId);
        if (!source)
            return Failure{source.error()};
        auto target = fetchEntity(db, targetId);
        if (!target)
            return Failure{target.error()};
        // The fetches worked, but one of the ids has no row. The merge then counts as a success
        // and changes nothing.
        if (!*source || !*target)
            return {};
        if (auto moved = db.execute("UPDATE entity_appearances SET entityId = ? WHERE entityId = ?", {targetId, sourceId});
            !moved)
            return moved;
        if (const QStringList added = namesNewToTarget(**source, **target); !added.isEmpty()) {
            Entity merged = **target;
            // The target keeps its canonical name, and the source's names join the end of its
            // aliases.
            merged.aliases += added;
            if (auto updated = updateEntity(db, merged); !updated)
                return updated;
        }
        // Comes last, when the appearances already carry the target's id and the source's names
        // have been copied.
        return db.execute("DELETE FROM entities WHERE id = ?", {sourceId});
    });
}

Result<std::vector<Entity>, StoreError> AppDatabase::fetchCrossVideoEntities(int minimumVideos)
{
    return m_queue->read([&](Connection &db) {
        return fetchAll<Entity>(db, crossVideoEntitiesSql, {std::int64_t(minimumVideos)});
    });
}

} // namespace quillora
