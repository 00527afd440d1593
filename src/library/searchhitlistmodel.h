#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QVariantMap>

namespace quillora {

// One section of the search page's hits for QML: a row per hit, with the fields a
// result row shows. The search model replaces the whole list.
class SearchHitListModel final : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    // A hit's fields: "hitId", "sourceTitle", "time" (a time label, or "" for kinds
    // without one), "text", "isLive" and "keyword".
    struct Row {
        QString hitId;
        QString sourceTitle;
        QString time;
        QString text;
        bool isLive = false;
        QString keyword;
    };

    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<Row> rows);
    int count() const { return int(m_rows.size()); }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : count(); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<Row> m_rows;
};

} // namespace quillora
