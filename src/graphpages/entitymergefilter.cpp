/*
 * Filters the merge candidates in one pass over all entities, keeping their order in each list.
 */
#include "graphpages/entitymergefilter.h"

#include "base/trimming.h"

#include <algorithm>

namespace quillora {
namespace {

// The key must already be lower-case, since only the names are lowered here.
bool matches(const Entity &entity, const QString &key)
{
    if (key.isEmpty())
        return true;
    if (entity.canonicalName.toLower().contains(key))
        return true;
    return std::any_of(entity.aliases.begin(), entity.aliases.end(),
                       [&](const QString &alias) { return alias.toLower().contains(key); });
}

} // namespace

EntityMergeFilter EntityMergeFilter::apply(const Entity &source, const std::vector<Entity> &all, const QString &query)
{
    // Lowered once for the whole pass. A query of blanks becomes the empty key, which matches
    // every entity.
    const QString key = trimHorizontalWhitespace(query).toLower();
    EntityMergeFilter lists;
    for (const Entity &entity : all) {
        if (entity.id == source.id || !matches(entity, key))
            continue;
        // A match is stored twice: in the combined list and in one of the two sections, so the
        // sections together hold the combined list's entities.
        lists.filtered.push_back(entity);
        (entity.type == source.type ? lists.sameType : lists.otherTypes).push_back(entity);
    }
    return lists;
}

} // namespace quillora
