#pragma once

#include "store/entity.h"

#include <QString>

#include <vector>

namespace quillora {

// The entities the merge sheet offers for `source` under the search text `query`,
// each list in the order of `all` (the store's canonical-name order): every entity
// but the source itself (by id) whose canonical name or an alias contains the
// query, trimmed of horizontal white space (never of line breaks), ignoring case
// (full Unicode lower-casing, then a plain substring test); an empty key keeps them
// all. They are split into those of exactly the source's type and all the others.
struct EntityMergeFilter {
    std::vector<Entity> filtered;
    std::vector<Entity> sameType;
    std::vector<Entity> otherTypes;

    static EntityMergeFilter apply(const Entity &source, const std::vector<Entity> &all, const QString &query);
};

} // namespace quillora
