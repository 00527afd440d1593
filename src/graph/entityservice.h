#pragma once

#include "graph/graphassembly.h"
#include "graph/graphdata.h"
#include "store/appdatabase.h"

#include <QSet>
#include <QString>

#include <optional>

namespace quillora {

// Keeps the cross-video entity index and turns it into the graph. Holds no state
// of its own: every call reads the store afresh. Used on the GUI thread; its
// store calls are synchronous. Store failures are swallowed: a failed read counts
// as empty, a failed write is skipped.
class EntityService {
public:
    explicit EntityService(AppDatabase &database) : m_database(database) {}

    // Links every mention of a newly generated brief to a stored entity (by exact
    // name, else by a similar name or alias, else a new entity) and makes the brief's
    // video's appearances one per mention: those of the video's earlier brief go
    // (entities, aliases and other videos' appearances stay). Mentions with a blank
    // name are skipped.
    void ingestBriefEntities(const Brief &brief) const;

    // The graph of the videos in `videoIds`, or of the whole library when absent.
    // An unreadable store gives an empty graph.
    GraphData buildGraph(const std::optional<QSet<QString>> &videoIds = std::nullopt) const;
    // The store reads buildGraph makes, each failure read as empty.
    GraphSource readGraphSource() const;

    // The first entity, in canonical-name order, whose canonical name or an alias
    // is more than 85% similar to `name` after lower-casing.
    std::optional<Entity> findSimilarEntity(const QString &name) const;

    static constexpr double similarityThreshold = 0.85;

private:
    AppDatabase &m_database;
};

} // namespace quillora
