#pragma once

#include "graphpages/entitymentions.h"
#include "graphpages/entitypanellists.h"
#include "store/brief.h"
#include "store/entity.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace quillora {

class AppDatabase;

// The entity the graph page's detail panel shows, with what the panel lists of it:
// its mentions in videos that still exist, the entities sharing a video with it and
// the brief claims naming it. Computed once per choice, by `selectEntity`; later
// loads of the graph leave it as it is. Owned by the graph page's model; GUI
// thread, synchronous store reads.
class EntitySelection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The graph page model owns it.")
    // The id last chosen; empty when none is.
    Q_PROPERTY(QString selectedEntityId READ selectedEntityIdValue NOTIFY selectedEntityIdChanged)
    // The panel shows exactly while this holds.
    Q_PROPERTY(bool hasEntity READ hasEntity NOTIFY entityChanged)
    Q_PROPERTY(QString name READ name NOTIFY entityChanged)
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY entityChanged)
    Q_PROPERTY(QColor badgeColor READ badgeColor NOTIFY entityChanged)
    // "Also known as: " and the aliases; empty without aliases.
    Q_PROPERTY(QString aliasesText READ aliasesText NOTIFY entityChanged)
    // The enrichment text; empty when it is absent or empty, and the box is hidden.
    Q_PROPERTY(QString enrichment READ enrichment NOTIFY entityChanged)
    Q_PROPERTY(int videoCount READ videoCount NOTIFY entityChanged)
    // "video" or "videos", under the count.
    Q_PROPERTY(QString videoCountLabel READ videoCountLabel NOTIFY entityChanged)
    Q_PROPERTY(QAbstractListModel *timeline READ timeline CONSTANT)
    Q_PROPERTY(QAbstractListModel *connected READ connected CONSTANT)
    Q_PROPERTY(int connectedCount READ connectedCount NOTIFY entityChanged)
    Q_PROPERTY(QAbstractListModel *claims READ claims CONSTANT)
    Q_PROPERTY(int claimCount READ claimCount NOTIFY entityChanged)

public:
    explicit EntitySelection(AppDatabase &database, QObject *parent = nullptr);

    const std::optional<QString> &selectedEntityId() const { return m_selectedEntityId; }
    void setSelectedEntityId(const QString &id);
    const std::optional<Entity> &selectedEntity() const { return m_entity; }
    bool hasEntity() const { return m_entity.has_value(); }
    // The entity's appearances in videos that exist, in the order read (by video id).
    const std::vector<EntityMention> &appearances() const { return m_appearances; }
    const std::vector<VideoMentions> &videoGroups() const { return m_timeline.groups(); }
    const std::vector<Entity> &connectedEntities() const { return m_connectedEntities; }
    // All of them; the panel shows the first ten.
    const std::vector<BriefClaim> &relatedClaims() const { return m_relatedClaims; }

    QString name() const;
    QString badgeText() const;
    QColor badgeColor() const;
    QString aliasesText() const;
    QString enrichment() const;
    // Distinct videos among the appearances.
    int videoCount() const { return int(m_timeline.groups().size()); }
    QString videoCountLabel() const;
    int connectedCount() const { return int(m_connectedEntities.size()); }
    // The panel's lists: the timeline cards, the chips, the claims shown.
    VideoGroupListModel *timeline() { return &m_timeline; }
    EntityChipListModel *connected() { return &m_connected; }
    RelatedClaimListModel *claims() { return &m_claims; }
    int claimCount() const { return int(m_relatedClaims.size()); }

    // Shows the entity with that id and computes everything the panel lists of it.
    // A failed read of the entities, or an id none has, changes nothing; other failed
    // reads count as empty.
    void selectEntity(const QString &id);
    // Nothing selected; the panel closes.
    Q_INVOKABLE void clearSelection();

signals:
    void selectedEntityIdChanged();
    void entityChanged();

private:
    QString selectedEntityIdValue() const { return m_selectedEntityId.value_or(QString()); }
    void show(std::optional<Entity> entity, std::vector<EntityMention> appearances, std::vector<Entity> connected,
              std::vector<BriefClaim> claims);

    AppDatabase &m_database;
    std::optional<QString> m_selectedEntityId;
    std::optional<Entity> m_entity;
    std::vector<EntityMention> m_appearances;
    std::vector<Entity> m_connectedEntities;
    std::vector<BriefClaim> m_relatedClaims;
    VideoGroupListModel m_timeline;
    EntityChipListModel m_connected;
    RelatedClaimListModel m_claims;
};

} // namespace quillora
