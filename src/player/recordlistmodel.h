/*
 * Presents a vector of records as a Qt list model without a hand-written role table. The role
 * names and the data lookup each walk the record's fields through eachField, counting up from
 * Qt::UserRole, so a role is nothing but a field's place in that walk and both walks must keep the
 * same order. The rows change through setRecords, which resets the views, or append, which inserts
 * a single row at the end.
 */
#pragma once

#include "player/recordvariant.h"
#include "store/record.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>

#include <vector>

namespace quillora {

// A list of records for QML views: one row per record, one role per field, named
// as the field. The owner replaces the whole list; views see a reset.
template <Record R>
class RecordListModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    const std::vector<R> &records() const { return m_records; }

    void setRecords(std::vector<R> records)
    {
        beginResetModel();
        m_records = std::move(records);
        endResetModel();
    }

    void append(R record)
    {
        const int row = int(m_records.size());
        beginInsertRows({}, row, row);
        m_records.push_back(std::move(record));
        endInsertRows();
    }

    // A flat list has no child rows, so a valid parent counts none.
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_records.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const R &record = m_records[size_t(index.row())];
        QVariant found;
        int fieldRole = Qt::UserRole;
        recorddetail::eachField<R>([&](const auto &f) {
            // The field's own role is compared before the count moves on: Qt::UserRole + 2 passes
            // two fields and reads the third. A role that no field has leaves `found` an invalid
            // QVariant.
            if (fieldRole++ != role)
                return true;
            found = toVariant(record.*(f.member));
            return false;
        });
        return found;
    }

    QHash<int, QByteArray> roleNames() const override
    {
        QHash<int, QByteArray> names;
        int fieldRole = Qt::UserRole;
        recorddetail::eachField<R>([&](const auto &f) {
            names.insert(fieldRole++, QByteArray(f.name.data(), qsizetype(f.name.size())));
            return true;
        });
        return names;
    }

private:
    std::vector<R> m_records;
};

} // namespace quillora
