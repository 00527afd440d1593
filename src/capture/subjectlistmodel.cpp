/*
 * Presents subjects as list rows and translates the manager's signals into row removals, row
 * insertions and role updates. The rows are kept in `m_rows`, and a single walk brings them to the
 * wanted set whenever the filter or the enabled subjects change. The enabled and primary flags are
 * not stored but read from the manager on request, so a change of them only has to be announced.
 */
#include "capture/subjectlistmodel.h"

#include "capture/subjectmanager.h"

namespace quillora {

SubjectListModel::SubjectListModel(QObject *parent) : SubjectListModel(&SubjectManager::shared(), parent) {}

SubjectListModel::SubjectListModel(SubjectManager *manager, QObject *parent)
    : QAbstractListModel(parent), m_manager(manager)
{
    // Filled without row signals, as no view can be attached during construction.
    m_rows = shownSubjects().toList();
    // Rows move first, so the refresh covers the rows that remain. In the unfiltered list no row
    // moves, and the refresh alone tells views of the change.
    connect(manager, &SubjectManager::enabledSubjectsChanged, this, [this] {
        moveRowsTo(shownSubjects());
        refreshRole(IsEnabledRole);
    });
    connect(manager, &SubjectManager::activeSubjectChanged, this, [this] { refreshRole(IsPrimaryRole); });
}

void SubjectListModel::setEnabledOnly(bool enabledOnly)
{
    if (enabledOnly == m_enabledOnly)
        return;
    m_enabledOnly = enabledOnly;
    // Needs the new flag already stored, because `shownSubjects` reads it.
    moveRowsTo(shownSubjects());
    emit enabledOnlyChanged();
}

SubjectSet SubjectListModel::shownSubjects() const
{
    // The pointer turns null once the manager is destroyed; all subjects then stand in for the
    // enabled ones.
    if (!m_enabledOnly || !m_manager)
        return SubjectSet::all();
    return m_manager->enabledSubjects();
}

void SubjectListModel::moveRowsTo(SubjectSet target)
{
    // Both lists are in declaration order, so one walk over all subjects lines
    // them up.
    int row = 0;
    // `row` is where the current subject sits or would go. From math, physics to chemistry,
    // physics: math is removed and `row` stays 0, chemistry goes in at 0, and physics is then
    // found at 1.
    for (Subject subject : allSubjects) {
        const bool shown = row < m_rows.size() && m_rows[row] == subject;
        const bool wanted = target.contains(subject);
        if (shown && !wanted) {
            beginRemoveRows({}, row, row);
            m_rows.removeAt(row);
            endRemoveRows();
        } else if (!shown && wanted) {
            beginInsertRows({}, row, row);
            m_rows.insert(row, subject);
            endInsertRows();
            ++row;
        } else if (shown) {
            ++row;
        }
    }
}

void SubjectListModel::refreshRole(int role)
{
    // An empty list has no first or last index to name in the signal.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {role});
}

int SubjectListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SubjectListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Subject subject = m_rows[index.row()];
    switch (role) {
    case SubjectRole:
        return QVariant::fromValue(subject);
    case Qt::DisplayRole:
    case NameRole:
        return subjectRawValue(subject);
    case IconRole:
        return subjectIcon(subject);
    case IsEnabledRole:
        return m_manager && m_manager->isEnabled(subject);
    case IsPrimaryRole:
        return m_manager && m_manager->activeSubject() == subject;
    default:
        return {};
    }
}

QHash<int, QByteArray> SubjectListModel::roleNames() const
{
    return {
        {SubjectRole, "subject"},     {NameRole, "name"},           {IconRole, "icon"},
        {IsEnabledRole, "isEnabled"}, {IsPrimaryRole, "isPrimary"},
    };
}

} // namespace quillora
