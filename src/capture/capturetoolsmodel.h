#pragma once

#include "capture/subjectlistmodel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quillora {

class SubjectManager;

// What the capture tools sheet shows of the user's subjects: the enabled ones as
// tiles, and the line naming the primary subject. It follows the manager, so a
// change in the settings window shows in an open sheet at once.
class CaptureToolsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillora::SubjectListModel *subjects READ subjects CONSTANT)
    Q_PROPERTY(bool showsSubjectEditors READ showsSubjectEditors NOTIFY subjectsChanged)
    Q_PROPERTY(bool showsPrimaryLine READ showsPrimaryLine NOTIFY subjectsChanged)
    Q_PROPERTY(QString primaryLine READ primaryLine NOTIFY subjectsChanged)

public:
    // Over the shared manager, as QML creates it.
    explicit CaptureToolsModel(QObject *parent = nullptr);
    explicit CaptureToolsModel(SubjectManager *manager, QObject *parent = nullptr);

    // The enabled subjects in declaration order; the primary one is flagged.
    SubjectListModel *subjects() { return &m_subjects; }
    // The subject editors' section shows only when some subject is enabled.
    bool showsSubjectEditors() const;
    // Within that section, only when the primary subject is not Math.
    bool showsPrimaryLine() const;
    // "Primary: <name> (change in Settings)".
    QString primaryLine() const;

signals:
    void subjectsChanged();

private:
    QPointer<SubjectManager> m_manager;
    SubjectListModel m_subjects;
};

} // namespace quillora
