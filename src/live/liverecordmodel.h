#pragma once

#include "store/record.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QVariant>

#include <algorithm>
#include <vector>

namespace quillora {

// A list of live records (a tab's recent transcript and alerts, the monitor's quotes
// and captures) for the views: one row per record, one role per field named as the
// field. New records come at the end; old ones leave from the front or by deletion.
// GUI thread only.
template <Record R>
class LiveRecordModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    const std::vector<R> &records() const { return m_records; }

    void append(R record)
    {
        const int row = int(m_records.size());
        beginInsertRows({}, row, row);
        m_records.push_back(std::move(record));
        endInsertRows();
    }

    // The list becomes `records`, in their order.
    void replaceAll(std::vector<R> records)
    {
        beginResetModel();
        m_records = std::move(records);
        endResetModel();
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
            found = QVariant::fromValue(record.*(f.member));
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
