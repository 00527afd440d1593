/*
 * Reads the whole appearance table in one query, sorted so that one entity's rows stand together,
 * by video id.
 */
#include "graphpages/entityappearancereads.h"

#include "store/record.h"

namespace quillora {

Result<std::vector<EntityAppearance>, StoreError> fetchAllEntityAppearances(AppDatabase &database)
{
    return database.dbQueue().read([](Connection &db) {
        return fetchAll<EntityAppearance>(db, "SELECT * FROM entity_appearances ORDER BY entityId ASC, videoId ASC");
    });
}

} // namespace quillora
