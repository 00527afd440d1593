#pragma once

#include "player/playerviewmodel.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>

namespace quillora {

class AIProvider;

// The video chat of one window: the question being typed, whether an answer is
// pending, the suggestions, and the asking itself. It lives with the window, not
// with the chat view, so an answer pending when the user leaves the Chat tab still
// blocks a second question when the tab shows again. Questions and answers go to
// the player model, which lists and stores them.
class ChatController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillora::PlayerViewModel *viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    // The brief the window shows for the open video (a record map), or null.
    Q_PROPERTY(QVariant brief READ brief WRITE setBrief NOTIFY briefChanged)
    Q_PROPERTY(QString inputText READ inputText WRITE setInputText NOTIFY inputTextChanged)
    Q_PROPERTY(bool isThinking READ isThinking NOTIFY isThinkingChanged)
    // Whether the input holds something to send (not only spaces and tabs).
    Q_PROPERTY(bool hasInput READ hasInput NOTIFY inputTextChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY canSendChanged)
    Q_PROPERTY(QStringList suggestions READ suggestions NOTIFY briefChanged)
    Q_PROPERTY(int messageCount READ messageCount NOTIFY messageCountChanged)

public:
    // The providers the chat may ask, best first; it asks the first.
    using ProviderSource = std::function<QList<AIProvider *>()>;
    using LinkOpener = std::function<void(const QUrl &)>;

    // The shared AIManager's providers; links open in the desktop's browser.
    explicit ChatController(QObject *parent = nullptr);
    ChatController(ProviderSource providers, LinkOpener openLink, QObject *parent = nullptr);

    PlayerViewModel *viewModel() const { return m_viewModel; }
    void setViewModel(PlayerViewModel *model);
    const QVariant &brief() const { return m_brief; }
    void setBrief(const QVariant &brief);
    const QString &inputText() const { return m_inputText; }
    void setInputText(const QString &text);
    bool isThinking() const { return m_isThinking; }
    bool hasInput() const;
    bool canSend() const { return hasInput() && !m_isThinking; }
    QStringList suggestions() const;
    int messageCount() const;

    // Asks `text` (trimmed of spaces and tabs) about the open video, unless it is
    // blank, no video is open, or an answer is still pending. Clears the input.
    Q_INVOKABLE void sendMessage(const QString &text);
    // Opens a link of a reply in the browser when it is http or https.
    Q_INVOKABLE bool openLink(const QUrl &url);

    static QString noProviderReply();

signals:
    void viewModelChanged();
    void briefChanged();
    void inputTextChanged();
    void isThinkingChanged();
    void canSendChanged();
    void messageCountChanged();

private:
    void setIsThinking(bool thinking);
    // The reply to `question`, never a failure: a failure comes back as its text.
    QCoro::Task<QString> generateResponse(QString question);
    QCoro::Task<> answer(QString videoId, QString question);

    ProviderSource m_providers;
    LinkOpener m_openLink;
    QPointer<PlayerViewModel> m_viewModel;
    QVariant m_brief;
    QString m_inputText;
    bool m_isThinking = false;
};

} // namespace quillora
