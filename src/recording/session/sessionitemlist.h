#pragma once

#include "recording/session/sessionitem.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace quillora {

// A session's items as the live page lists them; the session model appends to it.
// GUI thread.
class SessionItemList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A session model holds its items.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1, // the item's UUID as text
        TimeRole,                  // seconds since the recording started
        TimeTextRole,              // that time as the session's clock shows it
        KindRole,                  // "note", "capture" or "mark"
        TextRole,                  // a note's text; empty otherwise
        ImageRole,                 // a screenshot (QImage); null otherwise
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(m_items.size()); }
    const QList<SessionItem> &items() const { return m_items; }
    void append(SessionItem item);
    void clear();

signals:
    void countChanged();

private:
    QList<SessionItem> m_items;
};

} // namespace quillora
