/*
 * Works out the section flags and the primary line from the subject manager at each read, and
 * turns the manager's two change signals into one subjectsChanged so that bindings read them
 * again.
 */
#include "capture/capturetoolsmodel.h"

#include "capture/subjectmanager.h"

namespace quillora {

CaptureToolsModel::CaptureToolsModel(QObject *parent) : CaptureToolsModel(&SubjectManager::shared(), parent) {}

CaptureToolsModel::CaptureToolsModel(SubjectManager *manager, QObject *parent)
    : QObject(parent), m_manager(manager), m_subjects(manager)
{
    m_subjects.setEnabledOnly(true);
    connect(manager, &SubjectManager::enabledSubjectsChanged, this, &CaptureToolsModel::subjectsChanged);
    connect(manager, &SubjectManager::activeSubjectChanged, this, &CaptureToolsModel::subjectsChanged);
}

bool CaptureToolsModel::showsSubjectEditors() const { return m_manager && !m_manager->enabledSubjects().isEmpty(); }

bool CaptureToolsModel::showsPrimaryLine() const
{
    // The section check comes first because it also rules out a null manager before the
    // dereference.
    return showsSubjectEditors() && m_manager->activeSubject() != Subject::math;
}

QString CaptureToolsModel::primaryLine() const
{
    // The QPointer turns null when the manager is destroyed; the line is then empty.
    if (!m_manager)
        return {};
    return QStringLiteral("Primary: %1 (change in Settings)").arg(subjectRawValue(m_manager->activeSubject()));
}

} // namespace quillora
