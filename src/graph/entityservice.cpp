/*
 * Resolves the names in a brief to stored entities and gathers the rows the graph is assembled
 * from. Ingesting tries an exact name, then a similar one, then creates an entity, and writes the
 * appearances together at the end. The graph side only reads, leaving scope and ordering to
 * `assembleGraph`.
 */
#include "graph/entityservice.h"

#include "graph/namesimilarity.h"
#include "store/orempty.h"
#include "store/recordstamps.h"

#include <utility>

namespace quillora {
namespace {

// Ignores case, so a spelling that differs from an alias only in capitals is not added again.
bool isKnownAlias(const Entity &entity, const QString &name)
{
    for (const QString &alias : entity.aliases) {
        if (sameNameIgnoringCase(alias, name))
            return true;
    }
    return false;
}

} // namespace

std::optional<Entity> EntityService::findSimilarEntity(const QString &name) const
{
    // Split once here, since it is compared with every name and alias in the store.
    const QStringList wanted = graphemeClusters(name.toLower());
    for (const Entity &entity : orEmpty(m_database.fetchAllEntities(), "entities")) {
        const QStringList candidates = QStringList{entity.canonicalName} + entity.aliases;
        for (const QString &candidate : candidates) {
            // The first match wins, even if a later entity is closer. One edit in seven characters
            // scores about 0.857 and matches; one in six scores about 0.833 and does not.
            if (nameSimilarity(wanted, graphemeClusters(candidate.toLower())) > similarityThreshold)
                return entity;
        }
    }
    return std::nullopt;
}

void EntityService::ingestBriefEntities(const Brief &brief) const
{
    // Collected first and written in one call, which is made even when no mention was kept.
    std::vector<EntityAppearance> appearances;
    for (const BriefEntity &mention : brief.entities) {
        const QString name = mention.name.trimmed();
        if (name.isEmpty())
            continue;

        QString entityId;
        // The store is asked again for each mention, so one can meet entities saved earlier in
        // this loop.
        if (auto exact = orEmpty(m_database.findEntityByName(name), "an entity by name")) {
            entityId = exact->id;
        } else if (std::optional<Entity> similar = findSimilarEntity(name)) {
            // The canonical name is not compared: a near-miss of it becomes an alias.
            if (!isKnownAlias(*similar, name)) {
                // If saving the alias fails, the mention is still linked below, because the entity
                // itself is already stored.
                similar->aliases.append(name);
                (void)m_database.saveEntity(*similar);
            }
            entityId = similar->id;
        } else {
            const Entity created{newRecordId(), name, mention.type, {}, std::nullopt, std::nullopt, nowSeconds()};
            // An entity that could not be saved gets no appearance: its foreign key would refuse them all.
            if (!m_database.saveEntity(created))
                continue;
            entityId = created.id;
        }
        appearances.push_back(
            EntityAppearance{newRecordId(), entityId, brief.videoId, mention.timestampSeconds, mention.context});
    }
    // A regenerated brief's mentions replace the earlier brief's rather than joining them.
    (void)m_database.replaceEntityAppearances(brief.videoId, appearances);
}

GraphSource EntityService::readGraphSource() const
{
    GraphSource source;
    source.entities = orEmpty(m_database.fetchCrossVideoEntities(1), "the graph's entities");
    for (const Video &video : orEmpty(m_database.fetchAllVideos(), "videos"))
        source.videoTitles.insert(video.id, video.title);
    source.appearances.reserve(source.entities.size());
    // Each entity adds one list, an empty one if the read fails, so the indexes stay in step with
    // `entities`.
    for (const Entity &entity : source.entities)
        source.appearances.push_back(orEmpty(m_database.fetchEntityAppearances(entity.id), "an entity's appearances"));
    return source;
}

// The whole library is read even for a narrow scope, because nodes are ordered by their
// library-wide video count.
GraphData EntityService::buildGraph(const std::optional<QSet<QString>> &videoIds) const
{
    return assembleGraph(readGraphSource(), videoIds);
}

} // namespace quillora
