#pragma once

#include "capture/subject.h"

#include <QObject>
#include <QSettings>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QJSEngine;
class QQmlEngine;

namespace quillora {

// The user's primary subject and enabled subjects, kept in the settings under
// "activeSubject" and "enabledSubjects". Both are read once, when the manager is
// made; every assignment writes its key at once, an equal value too, and nothing
// is written before the first one (until then the built-in choices apply: Math
// primary, all eight enabled). Lives on the GUI thread.
class SubjectManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(quillora::Subjects::Subject activeSubject READ activeSubject WRITE setActiveSubject NOTIFY
                   activeSubjectChanged)

public:
    // Reads the two keys from `settings`, which the manager keeps and writes to.
    explicit SubjectManager(std::unique_ptr<QSettings> settings, QObject *parent = nullptr);
    ~SubjectManager() override;

    // The one manager of the application, over the user's settings.
    static SubjectManager &shared();
    // QML's singleton is the shared manager; the engine does not own it.
    static SubjectManager *create(QQmlEngine *, QJSEngine *);

    Subject activeSubject() const { return m_activeSubject; }
    void setActiveSubject(Subject subject);

    SubjectSet enabledSubjects() const { return m_enabledSubjects; }
    void setEnabledSubjects(SubjectSet subjects);

    Q_INVOKABLE bool isEnabled(quillora::Subjects::Subject subject) const { return m_enabledSubjects.contains(subject); }
    // Assigns the enabled set with `subject` switched on or off, as one assignment.
    Q_INVOKABLE void setSubjectEnabled(quillora::Subjects::Subject subject, bool enabled);

signals:
    void activeSubjectChanged();
    void enabledSubjectsChanged();

private:
    std::unique_ptr<QSettings> m_settings;
    Subject m_activeSubject = Subject::math;
    SubjectSet m_enabledSubjects = SubjectSet::all();
};

} // namespace quillora
