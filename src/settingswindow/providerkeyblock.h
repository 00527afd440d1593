#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quillora {

class ProviderKeysModel;

// What one key block of the settings window shows and which key it keeps.
struct ProviderKeyBlockSpec {
    QString title;
    QString icon;
    QString description;
    QString account;     // the key store's account name
    QString placeholder; // shown instead of a stored key; holds "...configured"
};

// One key block: its field's text, whether the keyring holds a key for it and what
// follows from that (the green icon and check mark, "Save" or "Update", "Clear"),
// and whether a keyring call of the block is running. The header and the buttons
// show what is stored, never what is typed: typing alone stores nothing. The text
// is the field's own: the key the user types lives here and nowhere else until it
// is saved, and a stored key is never put here, only the placeholder. Owned by its
// ProviderKeysModel; GUI thread.
class ProviderKeyBlock : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A key block belongs to a ProviderKeysModel")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString icon READ icon CONSTANT)
    Q_PROPERTY(QString description READ description CONSTANT)
    Q_PROPERTY(QString fieldText READ fieldText WRITE setFieldText NOTIFY fieldTextChanged)
    Q_PROPERTY(bool isStored READ isStored NOTIFY isStoredChanged)
    Q_PROPERTY(QString saveLabel READ saveLabel NOTIFY isStoredChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY stateChanged)
    Q_PROPERTY(bool showsClear READ showsClear NOTIFY isStoredChanged)
    Q_PROPERTY(bool canClear READ canClear NOTIFY stateChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY stateChanged)
public:
    ProviderKeyBlock(ProviderKeyBlockSpec spec, ProviderKeysModel &model);

    const ProviderKeyBlockSpec &spec() const { return m_spec; }
    QString title() const { return m_spec.title; }
    QString icon() const { return m_spec.icon; }
    QString description() const { return m_spec.description; }

    QString fieldText() const { return m_fieldText; }
    void setFieldText(const QString &text);
    bool hasText() const { return !m_fieldText.isEmpty(); }
    // The keyring holds a key for the block's account, as last asked or told: the
    // icon is green, the check mark shows, the button reads "Update" and "Clear"
    // shows.
    bool isStored() const { return m_isStored; }
    void setStored(bool stored);
    QString saveLabel() const;
    bool canSave() const { return hasText() && !isBusy(); }
    bool showsClear() const { return isStored(); }
    bool canClear() const { return showsClear() && !isBusy(); }
    // A load, save or removal of this block is running; its buttons wait for it.
    bool isBusy() const { return m_runningCalls > 0; }

    // "Save" / "Update", and Return in the field; then "Clear".
    Q_INVOKABLE void save();
    Q_INVOKABLE void clear();

    // The model counts the block's keyring calls in and out.
    void callStarted();
    void callEnded();

signals:
    void fieldTextChanged();
    void isStoredChanged();
    void stateChanged();

private:
    ProviderKeyBlockSpec m_spec;
    ProviderKeysModel &m_model;
    QString m_fieldText;
    bool m_isStored = false;
    int m_runningCalls = 0;
};

} // namespace quillora
