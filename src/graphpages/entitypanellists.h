#pragma once

#include "graphpages/entitymentions.h"
#include "store/brief.h"
#include "store/entity.h"
#include "ui/systemcolors.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace quillora {

// The lists of the entity panel, as their rows show them. The selection replaces
// each list whole. GUI thread.

// One video's mentions, as the rows of its timeline card.
class MentionListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The entity selection fills it.")

public:
    enum Role {
        // "[1:05]"; empty for a mention without a usable position.
        TimeTextRole = Qt::UserRole,
        // The context, or "Mentioned" when there is none or it is empty.
        ContextTextRole,
        // Whether the row reads "Mentioned".
        MentionedRole,
    };

    explicit MentionListModel(std::vector<EntityMention> mentions, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<EntityMention> m_mentions;
};

// The timeline: one card per video, in ascending video id.
class VideoGroupListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The entity selection fills it.")

public:
    enum Role {
        TitleRole = Qt::UserRole,
        // "play.rectangle.fill" for a video-service video, else "film".
        SymbolRole,
        // The card's mention rows (a MentionListModel).
        MentionsRole,
    };

    using QAbstractListModel::QAbstractListModel;

    void setGroups(std::vector<VideoMentions> groups);
    const std::vector<VideoMentions> &groups() const { return m_groups; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<VideoMentions> m_groups;
    std::vector<std::unique_ptr<MentionListModel>> m_mentions;
};

// The "Connected To" chips.
class EntityChipListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The entity selection fills it.")

public:
    enum Role {
        EntityIdRole = Qt::UserRole,
        NameRole,
        // The dot's colour, by the entity's type.
        DotColorRole,
    };

    using QAbstractListModel::QAbstractListModel;

    void setEntities(std::vector<Entity> entities);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<Entity> m_entities;
};

// The "Related Claims" rows: at most the first ten.
class RelatedClaimListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The entity selection fills it.")

public:
    enum Role {
        TextRole = Qt::UserRole,
        // The dot's colour, by the claim's type.
        DotColorRole,
    };
    static constexpr size_t shownClaims = 10;

    using QAbstractListModel::QAbstractListModel;

    // Keeps the first `shownClaims` of `claims`.
    void setClaims(const std::vector<BriefClaim> &claims);
    const std::vector<BriefClaim> &claims() const { return m_claims; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<BriefClaim> m_claims;
};

} // namespace quillora
