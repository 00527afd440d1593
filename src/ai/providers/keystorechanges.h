#pragma once

#include <QObject>

namespace quillora {

// Says that a key was saved or removed, for what offers AI work only while some
// provider is set up: it asks again. GUI thread; one instance for the process.
class KeyStoreChanges : public QObject {
    Q_OBJECT

public:
    static KeyStoreChanges &shared();

    void announce() { emit keysChanged(); }

signals:
    void keysChanged();

private:
    using QObject::QObject;
};

} // namespace quillora
