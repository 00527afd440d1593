/*
 * Keeps the state of the merge sheet and derives its texts and two sections from the source
 * entity, the entities read and the search text. A change to any of these three ends in the same
 * refilter step, which refills both sections and then signals. Loading needs a database, so the
 * page must be set first unless the database came with the constructor. Choosing a target only
 * records its id.
 */
#include "graphpages/entitymergesheetmodel.h"

#include "graphpages/entitymergefilter.h"
#include "graphpages/graphlogging.h"
#include "base/trimming.h"
#include "store/appdatabase.h"

#include <algorithm>

namespace quillora {

EntityMergeSheetModel::EntityMergeSheetModel(QObject *parent) : QObject(parent) {}

EntityMergeSheetModel::EntityMergeSheetModel(AppDatabase &database, QObject *parent)
    : QObject(parent), m_database(&database)
{
}

// The source is stored before the signal, because the title, explanation and header read it when
// they are notified. The lists follow, as both the excluded entity and the type that splits them
// may have changed.
void EntityMergeSheetModel::setSource(std::optional<Entity> source)
{
    m_source = std::move(source);
    emit sourceChanged();
    refilter();
}

void EntityMergeSheetModel::setPage(GraphPageModel *page)
{
    // Setting the same page again does not take its selection anew, so the source stays fixed
    // while the sheet is open.
    if (page == m_page)
        return;
    m_page = page;
    // A null page drops the database as well as the source, after which loading does nothing.
    m_database = page ? &page->database() : nullptr;
    setSource(page ? page->selection()->selectedEntity() : std::nullopt);
}

void EntityMergeSheetModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit queryChanged();
    refilter();
}

QString EntityMergeSheetModel::title() const
{
    return QStringLiteral("Merge \"") + sourceName() + QStringLiteral("\" into\u2026");
}

QString EntityMergeSheetModel::explanation() const
{
    const QString name = sourceName();
    return QStringLiteral("All appearances of \"") + name
        + QStringLiteral("\" (and its aliases) will move to the entity you pick. \"") + name
        + QStringLiteral("\" will be added as an alias on the target. This can't be undone \u2014 but you can "
                         "re-merge later if needed.");
}

QString EntityMergeSheetModel::sameTypeHeader() const
{
    return QStringLiteral("Same type (") + (m_source ? m_source->type : QString()) + QLatin1Char(')');
}

// The reasons are tried in order: a failed read comes before an unmatched search, because with no
// entities read any search would find nothing.
QString EntityMergeSheetModel::emptyText() const
{
    if (hasSameType() || hasOtherTypes())
        return {};
    if (!m_readError.isEmpty())
        return QStringLiteral("The entities could not be read: ") + m_readError;
    if (!trimHorizontalWhitespace(m_query).isEmpty())
        return QStringLiteral("No entity matches \"") + trimHorizontalWhitespace(m_query) + QStringLiteral("\".");
    return QStringLiteral("There is no other entity to merge into.");
}

QString EntityMergeSheetModel::confirmationQuestion() const
{
    // Looks among all entities read, not the filtered rows, so a search typed after the choice
    // does not lose the question. An empty or unknown id gives no question.
    const auto target = std::find_if(m_allEntities.begin(), m_allEntities.end(),
                                     [&](const Entity &entity) { return entity.id == m_pendingTargetId; });
    if (m_pendingTargetId.isEmpty() || target == m_allEntities.end())
        return {};
    return QStringLiteral("Merge \"") + sourceName() + QStringLiteral("\" into \"") + target->canonicalName
        + QStringLiteral("\"?");
}

void EntityMergeSheetModel::loadEntities()
{
    if (!m_database)
        return;
    auto entities = m_database->fetchAllEntities();
    if (entities) {
        m_allEntities = std::move(*entities);
        m_readError.clear();
    } else {
        // The log gets the error's message, the sheet its description.
        qCInfo(lcGraph) << "merge sheet lists no entity, the read failed:" << entities.error().message;
        // Entities from an earlier read are dropped, since the error text shows only while both
        // sections are empty.
        m_allEntities.clear();
        m_readError = entities.error().description();
    }
    // Runs after a failure too, and only once the error text is set, because its signal makes the
    // views read that text.
    refilter();
}

void EntityMergeSheetModel::choose(const QString &targetId)
{
    if (targetId == m_pendingTargetId)
        return;
    m_pendingTargetId = targetId;
    emit pendingTargetChanged();
}

void EntityMergeSheetModel::cancelChoice()
{
    // The empty id stands for no choice, so cancelling takes the same path and signals only if
    // something was chosen.
    choose(QString());
}

void EntityMergeSheetModel::refilter()
{
    if (!m_source) {
        m_sameType.setEntities({});
        m_otherTypes.setEntities({});
    } else {
        EntityMergeFilter lists = EntityMergeFilter::apply(*m_source, m_allEntities, m_query);
        m_sameType.setEntities(std::move(lists.sameType));
        m_otherTypes.setEntities(std::move(lists.otherTypes));
    }
    // Sent even if the rows are the same: the empty text quotes the query, so going from "x" to
    // "xy" without a match still changes it.
    emit listsChanged();
}

} // namespace quillora
