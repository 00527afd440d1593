#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quillora {

class AIManager;

// Whether any AI provider is set up, for the views that offer AI work. It follows
// the shared AIManager, so a key saved in the settings window or the on-device
// model downloaded enables the Brief and Chat tabs at once. QML reaches it as the
// singleton `AIAvailability`.
class AIAvailability : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool hasAnyProvider READ hasAnyProvider NOTIFY hasAnyProviderChanged)

public:
    // Over the shared AIManager.
    explicit AIAvailability(QObject *parent = nullptr);
    explicit AIAvailability(AIManager &manager, QObject *parent = nullptr);

    bool hasAnyProvider() const;

signals:
    void hasAnyProviderChanged();

private:
    AIManager &m_manager;
};

} // namespace quillora
