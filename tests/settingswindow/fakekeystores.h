#pragma once

#include "ai/providers/keystore.h"

#include <QMutex>
#include <QWaitCondition>

namespace quillora::test {

// Holds every call on its worker until the test opens the gate, the way a keyring
// that waits for the user to unlock it does, then hands it to `inner`.
class GatedKeyStore final : public KeyStore {
public:
    explicit GatedKeyStore(KeyStore &inner) : m_inner(inner) {}

    void open()
    {
        QMutexLocker lock(&m_mutex);
        m_open = true;
        m_opened.wakeAll();
    }

    std::optional<QString> loadAPIKey(const QString &account) override
    {
        waitForGate();
        return m_inner.loadAPIKey(account);
    }
    Result<void, KeyStoreError> saveAPIKey(const QString &account, const QString &key) override
    {
        waitForGate();
        return m_inner.saveAPIKey(account, key);
    }
    Result<void, KeyStoreError> deleteAPIKey(const QString &account) override
    {
        waitForGate();
        return m_inner.deleteAPIKey(account);
    }

private:
    void waitForGate()
    {
        QMutexLocker lock(&m_mutex);
        while (!m_open)
            m_opened.wait(&m_mutex);
    }

    KeyStore &m_inner;
    QMutex m_mutex;
    QWaitCondition m_opened;
    bool m_open = false;
};

} // namespace quillora::test
