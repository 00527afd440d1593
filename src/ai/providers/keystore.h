#pragma once

#include "base/result.h"

#include <QLatin1String>
#include <QString>

#include <optional>

namespace quillora {

// Account names of the API keys kept in the key store.
namespace apikeyaccount {
inline constexpr QLatin1String openai{"openai-api-key"};
inline constexpr QLatin1String anthropic{"anthropic-api-key"};
inline constexpr QLatin1String gemini{"gemini-api-key"};
inline constexpr QLatin1String youtube{"youtube-api-key"};
} // namespace apikeyaccount

// Why a key could not be stored or removed. The text never holds the key itself.
struct KeyStoreError {
    enum class Kind {
        Unavailable, // no Secret Service answered, or the keyring is locked
        Refused,     // the key holds something the store cannot keep as given
    };

    Kind kind = Kind::Unavailable;
    QString message;

    QString description() const { return message; }
};

// Where the user's API keys live: one secret per account name. Every call goes to
// the store again; nothing here or in a caller keeps a copy of a key, so a key the
// user removes is gone for the next request. A key is saved and given without the
// whitespace around it: a pasted key often ends in a space, which HTTP drops when
// sending, and the key as sent must be the key the error texts mask. The calls block their caller until the
// store answers, and may be made from any thread.
class KeyStore {
public:
    virtual ~KeyStore() = default;

    // The key stored under `account`; nothing when there is none or the store cannot
    // be read. An empty stored key is a key.
    virtual std::optional<QString> loadAPIKey(const QString &account) = 0;
    // Replaces whatever is stored under `account`. On failure nothing is stored there.
    virtual Result<void, KeyStoreError> saveAPIKey(const QString &account, const QString &key) = 0;
    // Removes the key of `account`; removing a key that is not there succeeds.
    virtual Result<void, KeyStoreError> deleteAPIKey(const QString &account) = 0;
};

} // namespace quillora
