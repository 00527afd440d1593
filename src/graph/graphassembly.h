#pragma once

#include "graph/graphdata.h"
#include "store/entity.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace quillora {

// What the entity graph is built from, as read from the store.
struct GraphSource {
    // Entities with at least one appearance, met in the most videos first.
    std::vector<Entity> entities;
    // The appearances of entities[i] at index i.
    std::vector<std::vector<EntityAppearance>> appearances;
    // Video titles by video id.
    QHash<QString, QString> videoTitles;
};

// The graph of the videos in `videoIds` (all videos when absent): one node per
// entity that appears in one of them, one edge per pair that shares any. The
// order is fixed so the same library always gives the same graph: nodes by
// videos over the whole library, most first, then by id; edges by the position
// of their source, then of their target, the source being the earlier node;
// shared titles by video id.
GraphData assembleGraph(const GraphSource &source, const std::optional<QSet<QString>> &videoIds);

} // namespace quillora
