/*
 * Holds a list of entities and offers four values of each to QML through roles. setEntities()
 * swaps the list inside a model reset, so attached views drop their old rows.
 */
#include "graphpages/mergecandidatelistmodel.h"

namespace quillora {

void MergeCandidateListModel::setEntities(std::vector<Entity> entities)
{
    beginResetModel();
    m_entities = std::move(entities);
    endResetModel();
}

QString MergeCandidateListModel::aliasesText(const QStringList &aliases)
{
    if (aliases.isEmpty())
        return {};
    // A shorter list is taken whole: A, B, C, D gives "aka A, B, C", while A alone gives "aka A".
    return QStringLiteral("aka ") + aliases.mid(0, 3).join(QStringLiteral(", "));
}

int MergeCandidateListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent, being a row, has no children.
    return parent.isValid() ? 0 : int(m_entities.size());
}

QVariant MergeCandidateListModel::data(const QModelIndex &index, int role) const
{
    // Rejects out-of-range rows too, which keeps the subscript below in bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Entity &entity = m_entities[size_t(index.row())];
    switch (role) {
    case EntityIdRole: return entity.id;
    case NameRole: return entity.canonicalName;
    case AliasesTextRole: return aliasesText(entity.aliases);
    case TypeRole: return entity.type;
    default: return {};
    }
}

QHash<int, QByteArray> MergeCandidateListModel::roleNames() const
{
    return {{EntityIdRole, "entityId"}, {NameRole, "name"}, {AliasesTextRole, "aliasesText"}, {TypeRole, "type"}};
}

} // namespace quillora
