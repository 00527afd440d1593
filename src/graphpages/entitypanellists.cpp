/*
 * Serves the entity panel's lists to QML as flat, read-only models. Each setter swaps the whole
 * content inside a model reset, and data() then answers from the stored rows, passing texts
 * through and deriving colours and symbols from the entity, claim or video. The timeline is
 * nested: its model owns one mention model per video and hands it out as a role. Setters must go
 * through the reset, since views learn of new rows in no other way here.
 */
#include "graphpages/entitypanellists.h"

#include "graphpages/entitypaneltext.h"

#include <QGuiApplication>

namespace quillora {
namespace {

// Takes the application's palette at the time of the call, so the colour is worked out anew on
// each read and not stored with the row.
QColor colorOf(SystemColors::Name name) { return SystemColors::color(name, QGuiApplication::palette()); }

// Guards the row access in each data(): the index must belong to this model, lie within its
// present rows and have no parent, as the lists are flat. The vectors are indexed unchecked after
// it.
bool valid(const QAbstractListModel &model, const QModelIndex &index)
{
    return model.checkIndex(index, QAbstractItemModel::CheckIndexOption::IndexIsValid
                                       | QAbstractItemModel::CheckIndexOption::ParentIsInvalid);
}

} // namespace

// ---- mentions ----

MentionListModel::MentionListModel(std::vector<EntityMention> mentions, QObject *parent)
    : QAbstractListModel(parent), m_mentions(std::move(mentions))
{
}

int MentionListModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent gets 0, as Qt expects of a list model.
    return parent.isValid() ? 0 : int(m_mentions.size());
}

QVariant MentionListModel::data(const QModelIndex &index, int role) const
{
    if (!valid(*this, index))
        return {};
    const EntityMention &mention = m_mentions[size_t(index.row())];
    // An empty context counts as missing here, unlike in the copied texts, which leave it empty.
    const bool mentioned = !mention.context || mention.context->isEmpty();
    switch (role) {
    case TimeTextRole: {
        const auto time = mentionTimeText(mention.seconds);
        // Without a usable position the text is empty, with no brackets: 65 seconds gives
        // "[1:05]", a negative value gives "".
        return time ? QLatin1Char('[') + *time + QLatin1Char(']') : QString();
    }
    case ContextTextRole: return mentioned ? QStringLiteral("Mentioned") : *mention.context;
    case MentionedRole: return mentioned;
    default: return {};
    }
}

QHash<int, QByteArray> MentionListModel::roleNames() const
{
    return {{TimeTextRole, "timeText"}, {ContextTextRole, "contextText"}, {MentionedRole, "mentioned"}};
}

// ---- video groups ----

void VideoGroupListModel::setGroups(std::vector<VideoMentions> groups)
{
    // Clearing the vector destroys the previous mention models, so it happens inside the reset,
    // when views give up the old rows.
    beginResetModel();
    m_groups = std::move(groups);
    m_mentions.clear();
    // One model per group, in the same order, so a row number finds both the group and its
    // mentions. The models hold copies of the mentions, and this model keeps ownership of them.
    for (const VideoMentions &group : m_groups)
        m_mentions.push_back(std::make_unique<MentionListModel>(group.mentions));
    endResetModel();
}

int VideoGroupListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_groups.size());
}

QVariant VideoGroupListModel::data(const QModelIndex &index, int role) const
{
    if (!valid(*this, index))
        return {};
    const VideoMentions &group = m_groups[size_t(index.row())];
    switch (role) {
    case TitleRole: return group.video.title;
    case SymbolRole: return entitypanel::videoSymbol(group.video.filePath);
    // The cast makes the variant hold the base model pointer, the type a view takes as its model,
    // and not the concrete class.
    case MentionsRole: return QVariant::fromValue(static_cast<QAbstractListModel *>(m_mentions[size_t(index.row())].get()));
    default: return {};
    }
}

// These byte strings are the names QML delegates bind to, so renaming one here breaks its
// delegates without a compile error.
QHash<int, QByteArray> VideoGroupListModel::roleNames() const
{
    return {{TitleRole, "title"}, {SymbolRole, "symbol"}, {MentionsRole, "mentions"}};
}

// ---- chips ----

void EntityChipListModel::setEntities(std::vector<Entity> entities)
{
    beginResetModel();
    m_entities = std::move(entities);
    endResetModel();
}

int EntityChipListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entities.size());
}

QVariant EntityChipListModel::data(const QModelIndex &index, int role) const
{
    if (!valid(*this, index))
        return {};
    const Entity &entity = m_entities[size_t(index.row())];
    switch (role) {
    case EntityIdRole: return entity.id;
    case NameRole: return entity.canonicalName;
    // The dot uses the chip colours, which differ from the badge colours for some types.
    case DotColorRole: return colorOf(entitypanel::chipDotColor(entity.type));
    default: return {};
    }
}

QHash<int, QByteArray> EntityChipListModel::roleNames() const
{
    return {{EntityIdRole, "entityId"}, {NameRole, "name"}, {DotColorRole, "dotColor"}};
}

// ---- claims ----

void RelatedClaimListModel::setClaims(const std::vector<BriefClaim> &claims)
{
    beginResetModel();
    // The smaller of the two counts keeps the end iterator inside the vector: 14 claims store 10,
    // 3 claims store 3, none stores none.
    m_claims.assign(claims.begin(), claims.begin() + qsizetype(std::min(claims.size(), shownClaims)));
    endResetModel();
}

// Counts the claims kept, so it never exceeds the limit, however many were passed in.
int RelatedClaimListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_claims.size());
}

QVariant RelatedClaimListModel::data(const QModelIndex &index, int role) const
{
    if (!valid(*this, index))
        return {};
    const BriefClaim &claim = m_claims[size_t(index.row())];
    switch (role) {
    case TextRole: return claim.text;
    // The colour follows the claim's type, not that of the selected entity.
    case DotColorRole: return colorOf(entitypanel::claimDotColor(claim.type));
    default: return {};
    }
}

QHash<int, QByteArray> RelatedClaimListModel::roleNames() const
{
    return {{TextRole, "text"}, {DotColorRole, "dotColor"}};
}

} // namespace quillora
