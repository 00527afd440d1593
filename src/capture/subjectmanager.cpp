#include "capture/subjectmanager.h"

#include <QQmlEngine>
#include <QStringList>

namespace quillora {

namespace {

const QString activeSubjectKey = QStringLiteral("activeSubject");
const QString enabledSubjectsKey = QStringLiteral("enabledSubjects");

Subject loadActiveSubject(const QSettings &settings)
{
    const QVariant stored = settings.value(activeSubjectKey);
    if (stored.typeId() != QMetaType::QString)
        return Subject::math;
    return subjectFromRawValue(stored.toString()).value_or(Subject::math);
}

// The settings file keeps no types, so the stored list comes back in one of
// several shapes: Qt writes an empty list as "@Invalid()", which reads back as an
// invalid value; a list of one reads back as a plain string; every entry reads
// back as text. Anything else (a byte array, a serialised variant) is not a list of
// texts and gives all eight.
SubjectSet loadEnabledSubjects(const QSettings &settings)
{
    if (!settings.contains(enabledSubjectsKey))
        return SubjectSet::all();
    const QVariant stored = settings.value(enabledSubjectsKey);
    QStringList names;
    if (!stored.isValid())
        return SubjectSet();
    if (stored.typeId() == QMetaType::QString) {
        names = {stored.toString()};
    } else if (stored.typeId() == QMetaType::QStringList) {
        names = stored.toStringList();
    } else if (stored.typeId() == QMetaType::QVariantList) {
        for (const QVariant &entry : stored.toList()) {
            if (entry.typeId() != QMetaType::QString)
                return SubjectSet::all();
            names.append(entry.toString());
        }
    } else {
        return SubjectSet::all();
    }
    SubjectSet subjects;
    for (const QString &name : names) {
        if (const auto subject = subjectFromRawValue(name))
            subjects.insert(*subject);
    }
    return subjects;
}

} // namespace

SubjectManager::SubjectManager(std::unique_ptr<QSettings> settings, QObject *parent)
    : QObject(parent),
      m_settings(std::move(settings)),
      m_activeSubject(loadActiveSubject(*m_settings)),
      m_enabledSubjects(loadEnabledSubjects(*m_settings))
{
}

SubjectManager::~SubjectManager() = default;

SubjectManager &SubjectManager::shared()
{
    static SubjectManager manager(std::make_unique<QSettings>());
    return manager;
}

SubjectManager *SubjectManager::create(QQmlEngine *, QJSEngine *)
{
    SubjectManager *manager = &shared();
    QQmlEngine::setObjectOwnership(manager, QQmlEngine::CppOwnership);
    return manager;
}

void SubjectManager::setActiveSubject(Subject subject)
{
    const bool changed = subject != m_activeSubject;
    m_activeSubject = subject;
    m_settings->setValue(activeSubjectKey, subjectRawValue(subject));
    m_settings->sync();
    if (changed)
        emit activeSubjectChanged();
}

void SubjectManager::setEnabledSubjects(SubjectSet subjects)
{
    const bool changed = subjects != m_enabledSubjects;
    m_enabledSubjects = subjects;
    // Declaration order keeps the file stable from one write to the next.
    QStringList names;
    for (Subject subject : subjects.toList())
        names.append(subjectRawValue(subject));
    m_settings->setValue(enabledSubjectsKey, names);
    m_settings->sync();
    if (changed)
        emit enabledSubjectsChanged();
}

void SubjectManager::setSubjectEnabled(Subject subject, bool enabled)
{
    SubjectSet subjects = m_enabledSubjects;
    if (enabled)
        subjects.insert(subject);
    else
        subjects.remove(subject);
    setEnabledSubjects(subjects);
}

} // namespace quillora
