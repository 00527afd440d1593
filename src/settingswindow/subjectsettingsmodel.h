#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quillora {

class SubjectManager;

// The primary-subject picker of the Subject & Tools section, by row: its rows are
// the eight subjects in declaration order, as SubjectListModel lists them.
// Choosing a row assigns the manager's primary subject, which stores it.
class SubjectSettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int primaryIndex READ primaryIndex WRITE setPrimaryIndex NOTIFY primaryIndexChanged)
public:
    // Over the shared manager.
    explicit SubjectSettingsModel(QObject *parent = nullptr);
    explicit SubjectSettingsModel(SubjectManager &manager, QObject *parent = nullptr);

    int primaryIndex() const;
    void setPrimaryIndex(int index);

signals:
    void primaryIndexChanged();

private:
    SubjectManager &m_manager;
};

} // namespace quillora
