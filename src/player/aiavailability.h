#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quillora {

// Whether any AI provider is set up, for the views that offer AI work; asks the
// shared AIManager when read, and again once a key was saved or removed or an
// on-device model download ended. QML reaches it as the singleton `AIAvailability`.
class AIAvailability : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool hasAnyProvider READ hasAnyProvider NOTIFY hasAnyProviderChanged)

public:
    explicit AIAvailability(QObject *parent = nullptr);
    bool hasAnyProvider() const;

signals:
    void hasAnyProviderChanged();
};

} // namespace quillora
