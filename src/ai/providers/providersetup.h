#pragma once

#include <QObject>

namespace quillora {

// Word that the providers a feature can use may have changed: a key was saved or
// removed, the on-device model was downloaded, switched or its files removed.
// Whoever makes such a change says so here; whoever shows what AI can do listens
// and asks again, so no window needs a restart to follow. One instance, GUI thread.
class ProviderSetup : public QObject {
    Q_OBJECT
public:
    static ProviderSetup &shared();

    void announceChange() { emit changed(); }

signals:
    void changed();
};

} // namespace quillora
