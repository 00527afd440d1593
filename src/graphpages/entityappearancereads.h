#pragma once

#include "store/appdatabase.h"
#include "store/entity.h"

#include <vector>

namespace quillora {

// Every entity's appearances in one read, by entity id and then video id: each
// entity's run is the list its own `fetchEntityAppearances` gives. The table has
// no index on the entity, so one read per entity would scan it once per entity.
Result<std::vector<EntityAppearance>, StoreError> fetchAllEntityAppearances(AppDatabase &database);

} // namespace quillora
