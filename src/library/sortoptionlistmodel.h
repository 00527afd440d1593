#pragma once

#include <QAbstractListModel>

namespace quillora {

// The sort menu's entries, in menu order, with the raw value that `applySort`
// takes, the label and the symbol of each.
class SortOptionListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { RawValueRole = Qt::UserRole, LabelRole, SymbolRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

} // namespace quillora
