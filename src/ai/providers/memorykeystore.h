#pragma once

#include "ai/providers/keystore.h"

#include <QHash>
#include <QMutex>

namespace quillora {

// A key store held in memory only, for tests and for code that must run without a
// desktop keyring. It can be told to fail the way an unreachable keyring does.
class MemoryKeyStore : public KeyStore {
public:
    std::optional<QString> loadAPIKey(const QString &account) override;
    Result<void, KeyStoreError> saveAPIKey(const QString &account, const QString &key) override;
    Result<void, KeyStoreError> deleteAPIKey(const QString &account) override;

    // While unavailable, loads find nothing and saves and deletes fail.
    void setUnavailable(bool unavailable);
    // How many loads were made, so a test can see that nothing caches a key.
    int loadCount() const;

private:
    mutable QMutex m_mutex;
    QHash<QString, QString> m_keys;
    bool m_unavailable = false;
    int m_loadCount = 0;
};

} // namespace quillora
