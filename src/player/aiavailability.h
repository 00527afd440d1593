#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quillora {

// Whether any AI provider is set up, for the views that offer AI work; asks the
// shared AIManager when first read. QML reaches it as the singleton `AIAvailability`.
class AIAvailability : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool hasAnyProvider READ hasAnyProvider CONSTANT)

public:
    using QObject::QObject;
    bool hasAnyProvider() const;
};

} // namespace quillora
