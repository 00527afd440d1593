#include "ai/providers/keyringkeystore.h"

#include <QStringDecoder>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <chrono>
#include <future>

namespace quillora {

namespace {
// Long enough for a keyring that asks the user to unlock it, short enough that a
// keyring that never answers does not hang the caller for good.
constexpr auto kJobTimeout = std::chrono::seconds(30);

std::optional<QString> strictUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

KeyStoreError keyringError(const QString &action, const QString &detail)
{
    return {KeyStoreError::Kind::Unavailable, QStringLiteral("Could not %1 the keyring: %2").arg(action, detail)};
}

// QtKeychain queues every job of the process on one executor object, which lives on
// the thread that started the first job; so all stores share this one thread.
class KeyringThread {
public:
    KeyringThread()
    {
        m_thread.setObjectName(QStringLiteral("quillora.keyring"));
        m_context.moveToThread(&m_thread);
        m_thread.start();
    }
    ~KeyringThread()
    {
        m_thread.quit();
        m_thread.wait();
    }
    // Lives on the keyring thread; the parent of every job.
    QObject *context() { return &m_context; }

    static KeyringThread &instance()
    {
        static KeyringThread thread;
        return thread;
    }

private:
    QThread m_thread;
    QObject m_context;
};
} // namespace

struct KeyringKeyStore::JobOutcome {
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QByteArray data;
};

KeyringKeyStore::KeyringKeyStore(QString service) : m_service(std::move(service)) {}

KeyringKeyStore &KeyringKeyStore::shared()
{
    static KeyringKeyStore store;
    return store;
}

KeyringKeyStore::JobOutcome KeyringKeyStore::run(JobFactory makeJob)
{
    // Shared with the job, which may still finish after the caller gave up waiting.
    auto promise = std::make_shared<std::promise<JobOutcome>>();
    std::future<JobOutcome> outcome = promise->get_future();
    QObject *context = KeyringThread::instance().context();
    QMetaObject::invokeMethod(
        context,
        [makeJob = std::move(makeJob), promise, context] {
            QKeychain::Job *job = makeJob(context);
            job->setInsecureFallback(false);
            job->setAutoDelete(true);
            QObject::connect(job, &QKeychain::Job::finished, context, [promise](QKeychain::Job *finished) {
                JobOutcome result{finished->error(), finished->errorString(), {}};
                if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(finished))
                    result.data = read->binaryData();
                promise->set_value(std::move(result));
            });
            job->start();
        },
        Qt::QueuedConnection);
    if (outcome.wait_for(kJobTimeout) != std::future_status::ready)
        return {QKeychain::OtherError, QStringLiteral("the keyring did not answer"), {}};
    return outcome.get();
}

std::optional<QString> KeyringKeyStore::loadAPIKey(const QString &account)
{
    const QString service = m_service;
    JobOutcome outcome = run([service, account](QObject *parent) {
        auto *job = new QKeychain::ReadPasswordJob(service, parent);
        job->setKey(account);
        return job;
    });
    if (outcome.error != QKeychain::NoError)
        return std::nullopt;
    std::optional<QString> key = strictUtf8(outcome.data);
    if (key)
        *key = key->trimmed();
    return key;
}

Result<void, KeyStoreError> KeyringKeyStore::saveAPIKey(const QString &account, const QString &givenKey)
{
    const QString key = givenKey.trimmed();
    // The Secret Service library takes the secret as a C string, so a NUL would cut
    // the stored key short without a word.
    if (key.contains(QChar(u'\0')))
        return Failure{KeyStoreError{KeyStoreError::Kind::Refused,
                                     QStringLiteral("The key holds a NUL character, which the keyring cannot store")}};
    // Written over the stored item, which the Secret Service replaces when the
    // attributes match: removing it first would lose the key when the write fails.
    const QString service = m_service;
    JobOutcome outcome = run([service, account, key](QObject *parent) {
        auto *job = new QKeychain::WritePasswordJob(service, parent);
        job->setKey(account);
        job->setTextData(key);
        return job;
    });
    if (outcome.error != QKeychain::NoError)
        return Failure{keyringError(QStringLiteral("save the key in"), outcome.errorString)};
    return {};
}

Result<void, KeyStoreError> KeyringKeyStore::deleteAPIKey(const QString &account)
{
    const QString service = m_service;
    const JobOutcome outcome = run([service, account](QObject *parent) {
        auto *job = new QKeychain::DeletePasswordJob(service, parent);
        job->setKey(account);
        return job;
    });
    if (outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound)
        return Failure{keyringError(QStringLiteral("remove the key from"), outcome.errorString)};
    return {};
}

} // namespace quillora
