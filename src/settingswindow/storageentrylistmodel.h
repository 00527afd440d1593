#pragma once

#include "settingswindow/storagemeasurement.h"

#include <QAbstractListModel>

#include <vector>

namespace quillora {

// The models a "Cleanup" button removes, as its list under the button shows them.
class StorageEntryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        DisplayNameRole = Qt::UserRole + 1, // "Fast (~970 MB)"
        SizeTextRole,                       // the space its folder takes
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    void setEntries(std::vector<StorageEntry> entries);
    const std::vector<StorageEntry> &entries() const { return m_entries; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<StorageEntry> m_entries;
};

} // namespace quillora
