/*
 * Fills the entity panel from synchronous store reads. selectEntity works out the appearances,
 * connected entities and claims in local lists and hands them to show, which stores them, feeds
 * the three list models and emits entityChanged; the text getters then derive their values from
 * the stored entity. The selected id is separate state: selectEntity does not set it, so it can
 * name an entity other than the one shown.
 */
#include "graphpages/entityselection.h"

#include "graphpages/entityappearancereads.h"
#include "graphpages/entitypaneltext.h"
#include "graphpages/graphlogging.h"
#include "store/appdatabase.h"
#include "store/orempty.h"

#include <QGuiApplication>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace quillora {

EntitySelection::EntitySelection(AppDatabase &database, QObject *parent) : QObject(parent), m_database(database) {}

void EntitySelection::setSelectedEntityId(const QString &id)
{
    // An unset id equals no string, not even an empty one, so setting "" while nothing is selected
    // still stores it and emits, though the property reads "" both times.
    if (m_selectedEntityId == id)
        return;
    m_selectedEntityId = id;
    emit selectedEntityIdChanged();
}

QString EntitySelection::name() const { return m_entity ? m_entity->canonicalName : QString(); }

QString EntitySelection::badgeText() const { return m_entity ? entitypanel::badgeText(m_entity->type) : QString(); }

QColor EntitySelection::badgeColor() const
{
    // Without an entity the colour is that of an empty type.
    return SystemColors::color(entitypanel::badgeColor(m_entity ? m_entity->type : QString()),
                               QGuiApplication::palette());
}

QString EntitySelection::aliasesText() const
{
    if (!m_entity || m_entity->aliases.isEmpty())
        return {};
    return QStringLiteral("Also known as: ") + m_entity->aliases.join(QStringLiteral(", "));
}

QString EntitySelection::enrichment() const
{
    return m_entity && m_entity->enrichment ? *m_entity->enrichment : QString();
}

QString EntitySelection::videoCountLabel() const { return entitypanel::videoCountLabel(videoCount()); }

void EntitySelection::selectEntity(const QString &id)
{
    auto read = m_database.fetchAllEntities();
    if (!read) {
        qCInfo(lcGraph) << "entity panel kept as it was, the entities could not be read:" << read.error().message;
        return;
    }
    // `entities` refers into `read` and `found` into `entities`, so `read` has to stay alive until
    // show has been given the entity.
    const std::vector<Entity> &entities = *read;
    const auto found = std::find_if(entities.begin(), entities.end(), [&](const Entity &e) { return e.id == id; });
    if (found == entities.end())
        return;

    // Every entity's appearances in one read, grouped as their own reads give them.
    QHash<QString, std::vector<EntityAppearance>> appearancesOf;
    for (EntityAppearance &appearance : orEmpty(fetchAllEntityAppearances(m_database), "appearances"))
        appearancesOf[appearance.entityId].push_back(std::move(appearance));
    QHash<QString, Video> videos;
    for (Video &video : orEmpty(m_database.fetchAllVideos(), "videos"))
        videos.insert(video.id, std::move(video));

    std::vector<EntityMention> appearances;
    // Deleted videos still tie the entity to others, though they show no card.
    QSet<QString> videoSet;
    // An entity without appearances yields an empty list here, and so no cards and no connected
    // entities.
    for (const EntityAppearance &appearance : appearancesOf.value(id)) {
        videoSet.insert(appearance.videoId);
        if (const auto video = videos.constFind(appearance.videoId); video != videos.constEnd())
            appearances.push_back({*video, appearance.timestampSeconds, appearance.contextSnippet});
    }

    // One shared video is enough: an entity in videos A and B connects to one in B and C through
    // B. The search stops at the first match, so each other entity is added at most once, in the
    // order read.
    std::vector<Entity> connected;
    for (const Entity &other : entities) {
        if (other.id == id)
            continue;
        const auto theirs = appearancesOf.constFind(other.id);
        if (theirs != appearancesOf.constEnd()
            && std::any_of(theirs->begin(), theirs->end(),
                           [&](const EntityAppearance &a) { return videoSet.contains(a.videoId); }))
            connected.push_back(other);
    }

    std::vector<BriefClaim> claims;
    // A plain substring test with both sides in lower case, not a whole-word one: the name "Rust"
    // matches "rust is fast" and also "trusted".
    const QString key = found->canonicalName.toLower();
    for (const Brief &brief : orEmpty(m_database.fetchAllBriefs(), "briefs"))
        for (const BriefClaim &claim : brief.keyClaims)
            if (claim.text.toLower().contains(key))
                claims.push_back(claim);

    show(*found, std::move(appearances), std::move(connected), std::move(claims));
}

void EntitySelection::clearSelection()
{
    // Emits even when nothing was selected. Handlers of this first signal still find the old
    // entity, since show replaces it afterwards.
    m_selectedEntityId.reset();
    emit selectedEntityIdChanged();
    show(std::nullopt, {}, {}, {});
}

void EntitySelection::show(std::optional<Entity> entity, std::vector<EntityMention> appearances,
                           std::vector<Entity> connected, std::vector<BriefClaim> claims)
{
    // All members and models are updated before the one signal. videoCount reads the timeline's
    // groups, so emitting before setGroups would let bindings pick up the old count.
    m_entity = std::move(entity);
    m_appearances = std::move(appearances);
    m_connectedEntities = std::move(connected);
    m_relatedClaims = std::move(claims);
    m_timeline.setGroups(groupByVideo(m_appearances));
    m_connected.setEntities(m_connectedEntities);
    m_claims.setClaims(m_relatedClaims);
    emit entityChanged();
}

} // namespace quillora
