#pragma once

#include "store/coveragesession.h"

#include <QAbstractListModel>

#include <vector>

namespace quillora {

// The coverage history's list: one row per coverage, newest first, with the texts
// its row shows. GUI thread.
class CoverageListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole, // the coverage's id
        NameRole,              // its name
        RunningRole,           // true until it has an end
        StartedTextRole,       // startedAt, short date with short time
    };

    using QAbstractListModel::QAbstractListModel;

    const std::vector<CoverageSession> &coverages() const { return m_coverages; }
    void replaceAll(std::vector<CoverageSession> coverages);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<CoverageSession> m_coverages;
    std::vector<QString> m_startedTexts;
};

} // namespace quillora
