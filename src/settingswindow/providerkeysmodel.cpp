#include "settingswindow/providerkeysmodel.h"

#include "ai/providers/keyringkeystore.h"
#include "ai/providers/keystore.h"
#include "ai/providers/providersetup.h"
#include "settingswindow/settingslogging.h"

#include <QPointer>

#include <QCoroFuture>

// NOTE: every awaited future below is a named local: GCC 12 destroys the
// temporaries of a co_await operand twice.

namespace quillora {
namespace {

// Placeholders hold this; a field that does is never saved as a key.
const QString configuredMarker = QStringLiteral("...configured");

QList<ProviderKeyBlockSpec> blockSpecs()
{
    return {
        {QStringLiteral("OpenAI"), QStringLiteral("brain"),
         QStringLiteral("GPT-4o — good for structured output, flashcards, Q&A"), apikeyaccount::openai,
         QStringLiteral("sk-") + configuredMarker},
        {QStringLiteral("Anthropic"), QStringLiteral("text.book.closed"),
         QStringLiteral("Claude — best for faithful summaries, long-context synthesis"), apikeyaccount::anthropic,
         QStringLiteral("sk-ant-") + configuredMarker},
        {QStringLiteral("Google Gemini"), QStringLiteral("sparkles"),
         QStringLiteral("Gemini Flash — cheapest at scale, native video input"), apikeyaccount::gemini,
         QStringLiteral("AI") + configuredMarker},
        {QStringLiteral("YouTube Data API"), QStringLiteral("play.rectangle"),
         QStringLiteral("Required for importing YouTube playlists into your library. "
                        "Get a free key from Google Cloud Console."),
         apikeyaccount::youtube, QStringLiteral("AI") + configuredMarker},
    };
}

} // namespace

ProviderKeysModel::ProviderKeysModel(QObject *parent) : ProviderKeysModel(KeyringKeyStore::shared(), parent) {}

ProviderKeysModel::ProviderKeysModel(KeyStore &store, QObject *parent) : QObject(parent), m_store(store)
{
    for (ProviderKeyBlockSpec &spec : blockSpecs())
        m_blocks.append(new ProviderKeyBlock(std::move(spec), *this));
}

void ProviderKeysModel::loadStoredKeys()
{
    for (ProviderKeyBlock *block : m_blocks)
        runLoad(block);
}

void ProviderKeysModel::saveKey(ProviderKeyBlock &block)
{
    const QString text = block.fieldText();
    if (text.contains(configuredMarker))
        return;
    runSave(&block, text);
}

void ProviderKeysModel::removeKey(ProviderKeyBlock &block) { runRemoval(&block); }

QCoro::Task<> ProviderKeysModel::runLoad(ProviderKeyBlock *block)
{
    QPointer<ProviderKeysModel> self(this);
    callStarted(*block);
    const QFuture<bool> loading =
        m_keyringCalls.run([store = &m_store, account = block->spec().account] {
            return store->loadAPIKey(account).has_value();
        });
    const bool stored = co_await loading;
    if (!self)
        co_return;
    block->setStored(stored);
    if (stored)
        block->setFieldText(block->spec().placeholder);
    callEnded(*block);
}

QCoro::Task<> ProviderKeysModel::runSave(ProviderKeyBlock *block, QString key)
{
    QPointer<ProviderKeysModel> self(this);
    callStarted(*block);
    const QString account = block->spec().account;
    const QFuture<Result<void, KeyStoreError>> saving =
        m_keyringCalls.run([store = &m_store, account, key = std::move(key)] { return store->saveAPIKey(account, key); });
    const Result<void, KeyStoreError> saved = co_await saving;
    if (!self)
        co_return;
    if (saved) {
        setSavedMessage(QStringLiteral("Key saved to keyring"), false);
        loadStoredKeys();
        ProviderSetup::shared().announceChange();
    } else {
        // The typed text stays in the field, so the user can try again.
        qCWarning(lcSettings).noquote() << "The keyring refused to save the key of" << account << "-"
                                        << saved.error().description();
        setSavedMessage(QStringLiteral("Key not saved: ") + saved.error().description(), true);
    }
    callEnded(*block);
}

QCoro::Task<> ProviderKeysModel::runRemoval(ProviderKeyBlock *block)
{
    QPointer<ProviderKeysModel> self(this);
    callStarted(*block);
    const QString account = block->spec().account;
    const QFuture<Result<void, KeyStoreError>> removing =
        m_keyringCalls.run([store = &m_store, account] { return store->deleteAPIKey(account); });
    const Result<void, KeyStoreError> removed = co_await removing;
    if (!self)
        co_return;
    if (removed) {
        block->setStored(false);
        block->setFieldText(QString());
        setSavedMessage(block->title() + QStringLiteral(" key removed"), false);
        ProviderSetup::shared().announceChange();
    } else {
        qCWarning(lcSettings).noquote() << "The keyring refused to remove the key of" << account << "-"
                                        << removed.error().description();
        setSavedMessage(block->title() + QStringLiteral(" key not removed: ") + removed.error().description(), true);
    }
    callEnded(*block);
}

void ProviderKeysModel::callStarted(ProviderKeyBlock &block)
{
    block.callStarted();
    if (m_runningCalls++ == 0)
        emit isBusyChanged();
}

void ProviderKeysModel::callEnded(ProviderKeyBlock &block)
{
    block.callEnded();
    if (--m_runningCalls == 0)
        emit isBusyChanged();
}

void ProviderKeysModel::setSavedMessage(const QString &message, bool isFailure)
{
    if (message == m_savedMessage && isFailure == m_savedMessageIsFailure)
        return;
    m_savedMessage = message;
    m_savedMessageIsFailure = isFailure;
    emit savedMessageChanged();
}

} // namespace quillora
