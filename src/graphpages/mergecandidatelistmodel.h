#pragma once

#include "store/entity.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace quillora {

// One section of the merge sheet: the entities a source may be merged into, as
// their rows show them. The sheet's model replaces the whole list as the search
// text changes. GUI thread.
class MergeCandidateListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The merge sheet's model fills it.")

public:
    enum Role {
        // The entity's id, handed to the page when the row is clicked.
        EntityIdRole = Qt::UserRole,
        // Its canonical name.
        NameRole,
        // "aka " and at most the first three aliases, joined by ", "; empty without aliases.
        AliasesTextRole,
        // Its type, as stored.
        TypeRole,
    };

    using QAbstractListModel::QAbstractListModel;

    void setEntities(std::vector<Entity> entities);
    const std::vector<Entity> &entities() const { return m_entities; }

    // The row's second line for `aliases`.
    static QString aliasesText(const QStringList &aliases);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<Entity> m_entities;
};

} // namespace quillora
