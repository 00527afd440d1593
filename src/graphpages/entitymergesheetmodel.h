#pragma once

#include "graphpages/graphpagemodel.h"
#include "graphpages/mergecandidatelistmodel.h"
#include "store/entity.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace quillora {

class AppDatabase;

// The merge sheet's state: the entity to merge away, every entity as read once when
// the sheet opens, the search text, the two sections it gives and the choice awaiting
// confirmation. Made afresh for each presentation, on the GUI thread. It writes
// nothing; a failed read lists no entity and says why.
class EntityMergeSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The graph page presenting the sheet: its selected entity is the one merged away,
    // taken when the sheet is made, and its store is the one read.
    Q_PROPERTY(quillora::GraphPageModel *page READ page WRITE setPage NOTIFY sourceChanged)
    // Whether there is an entity to merge; without one the sheet shows nothing.
    Q_PROPERTY(bool hasSource READ hasSource NOTIFY sourceChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // `Merge "<name>" into…`
    Q_PROPERTY(QString title READ title NOTIFY sourceChanged)
    Q_PROPERTY(QString explanation READ explanation NOTIFY sourceChanged)
    // "Same type (<type>)"
    Q_PROPERTY(QString sameTypeHeader READ sameTypeHeader NOTIFY sourceChanged)
    Q_PROPERTY(QAbstractListModel *sameType READ sameTypeModel CONSTANT)
    Q_PROPERTY(QAbstractListModel *otherTypes READ otherTypesModel CONSTANT)
    // Whether each section has rows: an empty section shows no header.
    Q_PROPERTY(bool hasSameType READ hasSameType NOTIFY listsChanged)
    Q_PROPERTY(bool hasOtherTypes READ hasOtherTypes NOTIFY listsChanged)
    // What the list says when it has no row at all (why), else empty.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY listsChanged)
    // The entity a row click chose, waiting for the user's yes; empty when none is.
    Q_PROPERTY(QString pendingTargetId READ pendingTargetId NOTIFY pendingTargetChanged)
    // `Merge "<source>" into "<target>"?`
    Q_PROPERTY(QString confirmationQuestion READ confirmationQuestion NOTIFY pendingTargetChanged)

public:
    // The form the sheet creates; it reads nothing until it is given its page.
    explicit EntityMergeSheetModel(QObject *parent = nullptr);
    explicit EntityMergeSheetModel(AppDatabase &database, QObject *parent = nullptr);

    const std::optional<Entity> &source() const { return m_source; }
    void setSource(std::optional<Entity> source);
    bool hasSource() const { return m_source.has_value(); }
    GraphPageModel *page() const { return m_page; }
    void setPage(GraphPageModel *page);
    QString query() const { return m_query; }
    void setQuery(const QString &query);

    QString title() const;
    QString explanation() const;
    QString sameTypeHeader() const;
    const MergeCandidateListModel &sameTypeRows() const { return m_sameType; }
    const MergeCandidateListModel &otherTypeRows() const { return m_otherTypes; }
    bool hasSameType() const { return m_sameType.rowCount() > 0; }
    bool hasOtherTypes() const { return m_otherTypes.rowCount() > 0; }
    QString emptyText() const;
    QString pendingTargetId() const { return m_pendingTargetId; }
    QString confirmationQuestion() const;

    // Reads every entity, once, when the sheet opens.
    Q_INVOKABLE void loadEntities();
    // A row was clicked: the merge waits for the user to confirm it, since it
    // cannot be undone.
    Q_INVOKABLE void choose(const QString &targetId);
    Q_INVOKABLE void cancelChoice();

signals:
    void sourceChanged();
    void queryChanged();
    void listsChanged();
    void pendingTargetChanged();

private:
    QAbstractListModel *sameTypeModel() { return &m_sameType; }
    QAbstractListModel *otherTypesModel() { return &m_otherTypes; }
    QString sourceName() const { return m_source ? m_source->canonicalName : QString(); }
    void refilter();

    AppDatabase *m_database = nullptr;
    QPointer<GraphPageModel> m_page;
    std::optional<Entity> m_source;
    QString m_query;
    std::vector<Entity> m_allEntities;
    // Why the entities could not be read; empty after a good read.
    QString m_readError;
    QString m_pendingTargetId;
    MergeCandidateListModel m_sameType;
    MergeCandidateListModel m_otherTypes;
};

} // namespace quillora
