#pragma once

#include "store/record.h"
#include "ui/recordvariant.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QVariant>

#include <algorithm>
#include <vector>

namespace quillora {

// A list of records for QML views: one row per record, one role per field, named as
// the field and read through toVariant (an absent optional is null, a state its raw
// string). The owner replaces the whole list, and views see a reset, or appends at
// the end and removes from the front or by a test, and views see those rows move.
// GUI thread only.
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

    void removeFirst(size_t count)
    {
        count = std::min(count, m_records.size());
        if (count == 0)
            return;
        beginRemoveRows({}, 0, int(count) - 1);
        m_records.erase(m_records.begin(), m_records.begin() + long(count));
        endRemoveRows();
    }

    // Removes every record for which `matches` holds.
    template <typename Predicate>
    void removeIf(Predicate matches)
    {
        for (size_t row = m_records.size(); row-- > 0;) {
            if (!matches(m_records[row]))
                continue;
            beginRemoveRows({}, int(row), int(row));
            m_records.erase(m_records.begin() + long(row));
            endRemoveRows();
        }
    }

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
