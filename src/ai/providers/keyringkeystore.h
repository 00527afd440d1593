#pragma once

#include "ai/providers/keystore.h"

#include <functional>

class QObject;
namespace QKeychain {
class Job;
}

namespace quillora {

// The API keys in the desktop keyring (the Secret Service, through QtKeychain), one
// item per account under the service "com.quillora.apikeys". QtKeychain's jobs are
// asynchronous and need an event loop, so they run on one keyring thread and the
// caller waits for the answer; the caller's thread never runs a nested event loop. The plain-file fallback of QtKeychain stays off: with no keyring a key
// is not stored at all.
class KeyringKeyStore : public KeyStore {
public:
    explicit KeyringKeyStore(QString service = QStringLiteral("com.quillora.apikeys"));

    // The one store of the application.
    static KeyringKeyStore &shared();

    std::optional<QString> loadAPIKey(const QString &account) override;
    Result<void, KeyStoreError> saveAPIKey(const QString &account, const QString &key) override;
    Result<void, KeyStoreError> deleteAPIKey(const QString &account) override;

private:
    struct JobOutcome;
    using JobFactory = std::function<QKeychain::Job *(QObject *parent)>;

    static JobOutcome run(JobFactory makeJob);

    QString m_service;
};

} // namespace quillora
