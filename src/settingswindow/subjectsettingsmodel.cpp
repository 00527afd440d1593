/*
 * Translates between the manager's active subject and a row of allSubjects. No row is stored: each
 * read looks the subject up, and the manager's own change signal is passed on as
 * primaryIndexChanged.
 */
#include "settingswindow/subjectsettingsmodel.h"

#include "capture/subjectmanager.h"

#include <algorithm>

namespace quillora {

SubjectSettingsModel::SubjectSettingsModel(QObject *parent) : SubjectSettingsModel(SubjectManager::shared(), parent) {}

SubjectSettingsModel::SubjectSettingsModel(SubjectManager &manager, QObject *parent)
    : QObject(parent), m_manager(manager)
{
    connect(&m_manager, &SubjectManager::activeSubjectChanged, this, &SubjectSettingsModel::primaryIndexChanged);
}

int SubjectSettingsModel::primaryIndex() const
{
    // An unlisted subject would give the list's size, one past the last row.
    return int(std::find(allSubjects.begin(), allSubjects.end(), m_manager.activeSubject()) - allSubjects.begin());
}

void SubjectSettingsModel::setPrimaryIndex(int index)
{
    // Out-of-range rows, such as -1 for no selection, change nothing.
    if (index < 0 || index >= int(allSubjects.size()))
        return;
    m_manager.setActiveSubject(allSubjects.at(index));
}

} // namespace quillora
