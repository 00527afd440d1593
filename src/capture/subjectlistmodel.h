#pragma once

#include "capture/subject.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace quillora {

class SubjectManager;

// The subjects as views list them: all eight, or only the enabled ones, always in
// declaration order, following the manager as it changes. Every view that shows
// subjects reads them here, so no view spells a subject table of its own.
class SubjectListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enabledOnly READ enabledOnly WRITE setEnabledOnly NOTIFY enabledOnlyChanged)

public:
    enum Role {
        SubjectRole = Qt::UserRole + 1, // the Subject value
        NameRole,                       // its raw value, the name the user reads
        IconRole,                       // its icon name in the symbol table
        IsEnabledRole,                  // switched on by the user
        IsPrimaryRole,                  // the primary subject
    };
    Q_ENUM(Role)

    // Over the shared manager, as QML creates it.
    explicit SubjectListModel(QObject *parent = nullptr);
    explicit SubjectListModel(SubjectManager *manager, QObject *parent = nullptr);

    bool enabledOnly() const { return m_enabledOnly; }
    void setEnabledOnly(bool enabledOnly);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void enabledOnlyChanged();

private:
    SubjectSet shownSubjects() const;
    // Removes and inserts rows one at a time until the rows are `target`.
    void moveRowsTo(SubjectSet target);
    void refreshRole(int role);

    QPointer<SubjectManager> m_manager;
    bool m_enabledOnly = false;
    QList<Subject> m_rows;
};

} // namespace quillora
