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
// the sheet opens, the search text, and the two sections it gives. Made afresh for
// each presentation, on the GUI thread. It writes nothing; a failed read lists no
// entity.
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

    // Reads every entity, once, when the sheet opens.
    Q_INVOKABLE void loadEntities();

signals:
    void sourceChanged();
    void queryChanged();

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
    MergeCandidateListModel m_sameType;
    MergeCandidateListModel m_otherTypes;
};

} // namespace quillora
