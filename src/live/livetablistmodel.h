#pragma once

#include <QAbstractListModel>

#include <vector>

namespace quillora {

class LiveTab;

// The live monitor's streams for the page, in the order they were added: one row per
// tab, with the tab itself and its session's id. The monitor owns the tabs.
class LiveTabListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        TabRole = Qt::UserRole, // the LiveTab object
        SessionIdRole,          // its session's id
    };

    using QAbstractListModel::QAbstractListModel;

    const std::vector<LiveTab *> &tabs() const { return m_tabs; }
    void append(LiveTab *tab);
    void remove(LiveTab *tab);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<LiveTab *> m_tabs;
};

} // namespace quillora
