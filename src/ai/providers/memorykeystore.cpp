/*
 * Keeps API keys in a hash behind one mutex. Each method takes the mutex before it touches the
 * keys, the unavailable flag or the load counter, so a test may call from several threads. Keys
 * saved earlier stay in the hash through a spell of unavailability and are found again after it.
 */
#include "ai/providers/memorykeystore.h"

namespace quillora {

namespace {
KeyStoreError unavailableError()
{
    return {KeyStoreError::Kind::Unavailable, QStringLiteral("The keyring is not available")};
}
} // namespace

std::optional<QString> MemoryKeyStore::loadAPIKey(const QString &account)
{
    QMutexLocker lock(&m_mutex);
    // Counted before the availability check, so loads that find nothing count too.
    ++m_loadCount;
    if (m_unavailable)
        return std::nullopt;
    const auto found = m_keys.constFind(account);
    if (found == m_keys.cend())
        return std::nullopt;
    return found->trimmed();
}

Result<void, KeyStoreError> MemoryKeyStore::saveAPIKey(const QString &account, const QString &key)
{
    QMutexLocker lock(&m_mutex);
    if (m_unavailable)
        return Failure{unavailableError()};
    m_keys.insert(account, key.trimmed());
    return {};
}

Result<void, KeyStoreError> MemoryKeyStore::deleteAPIKey(const QString &account)
{
    QMutexLocker lock(&m_mutex);
    if (m_unavailable)
        return Failure{unavailableError()};
    // Deleting an account that has no key succeeds as well.
    m_keys.remove(account);
    return {};
}

void MemoryKeyStore::setUnavailable(bool unavailable)
{
    QMutexLocker lock(&m_mutex);
    m_unavailable = unavailable;
}

int MemoryKeyStore::loadCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_loadCount;
}

} // namespace quillora
