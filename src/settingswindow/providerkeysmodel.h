#pragma once

#include "settingswindow/providerkeyblock.h"
#include "settingswindow/serialjobs.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace quillora {

class KeyStore;

// The four key blocks of the settings window (OpenAI, Anthropic, Google Gemini and
// the video service's Data API) and the confirmation line under them. The store
// is asked only when the view is shown and when a key is saved or removed; a
// stored key is never read into a block, which shows the placeholder instead.
//
// The desktop keyring blocks its caller and may wait for the user to unlock it, so
// every call runs on a worker, one at a time in the order made, and its answer is
// applied on the GUI thread in that same order. Made afresh with each view.
class ProviderKeysModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillora::ProviderKeyBlock *openai READ openai CONSTANT)
    Q_PROPERTY(quillora::ProviderKeyBlock *anthropic READ anthropic CONSTANT)
    Q_PROPERTY(quillora::ProviderKeyBlock *gemini READ gemini CONSTANT)
    Q_PROPERTY(quillora::ProviderKeyBlock *youtube READ youtube CONSTANT)
    // Empty until the first save or removal; then it stays until the next one.
    Q_PROPERTY(QString savedMessage READ savedMessage NOTIFY savedMessageChanged)
    // The line tells of a refused save or removal, drawn in red rather than green.
    Q_PROPERTY(bool savedMessageIsFailure READ savedMessageIsFailure NOTIFY savedMessageChanged)
    // Some keyring call is still running.
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
public:
    // Over the desktop keyring, the store the providers and the playlist import read.
    explicit ProviderKeysModel(QObject *parent = nullptr);
    // `store` must outlive every call made, also those still running when the model goes.
    explicit ProviderKeysModel(KeyStore &store, QObject *parent = nullptr);

    ProviderKeyBlock *openai() const { return m_blocks.at(0); }
    ProviderKeyBlock *anthropic() const { return m_blocks.at(1); }
    ProviderKeyBlock *gemini() const { return m_blocks.at(2); }
    ProviderKeyBlock *youtube() const { return m_blocks.at(3); }
    // In the order the accounts are loaded.
    const QList<ProviderKeyBlock *> &blocks() const { return m_blocks; }

    QString savedMessage() const { return m_savedMessage; }
    bool savedMessageIsFailure() const { return m_savedMessageIsFailure; }
    bool isBusy() const { return m_runningCalls > 0; }

    // Asks the store for each account in turn; a stored key marks its block stored
    // and puts the block's placeholder in its field. A field is never emptied here.
    Q_INVOKABLE void loadStoredKeys();
    // Stores the block's text exactly as typed, unless it holds the placeholder.
    void saveKey(ProviderKeyBlock &block);
    // Removes the account's key, whatever the field holds, and empties the field.
    void removeKey(ProviderKeyBlock &block);

signals:
    void savedMessageChanged();
    void isBusyChanged();

private:
    QCoro::Task<> runLoad(ProviderKeyBlock *block);
    QCoro::Task<> runSave(ProviderKeyBlock *block, QString key);
    QCoro::Task<> runRemoval(ProviderKeyBlock *block);

    void callStarted(ProviderKeyBlock &block);
    void callEnded(ProviderKeyBlock &block);
    void setSavedMessage(const QString &message, bool isFailure);

    KeyStore &m_store;
    QList<ProviderKeyBlock *> m_blocks;
    SerialJobs m_keyringCalls;
    QString m_savedMessage;
    bool m_savedMessageIsFailure = false;
    int m_runningCalls = 0;
};

} // namespace quillora
