/*
 * Takes a question from the input to a stored answer. sendMessage() checks it, adds it to the
 * player model and sets isThinking, which blocks another question until answer() has the reply.
 * generateResponse() builds the prompt from the model and the brief, asks the first provider and
 * turns an error into reply text. The provider list and the link opener come in as functions
 * through the constructor.
 */
#include "player/chat/chatcontroller.h"

#include "ai/providers/aimanager.h"
#include "base/trimming.h"
#include "player/chat/chatprompt.h"
#include "player/chat/chatmarkup.h"
#include "ui/recordfromvariant.h"

#include <QDesktopServices>

namespace quillora {

ChatController::ChatController(QObject *parent)
    : ChatController([] { return AIManager::shared().listProviders(); },
                     [](const QUrl &url) { QDesktopServices::openUrl(url); }, parent)
{
}

ChatController::ChatController(ProviderSource providers, LinkOpener openLink, QObject *parent)
    : QObject(parent), m_providers(std::move(providers)), m_openLink(std::move(openLink))
{
    // canSend is computed from the text and the thinking flag and has no setter, so a change of
    // either must raise its signal.
    connect(this, &ChatController::inputTextChanged, this, &ChatController::canSendChanged);
    connect(this, &ChatController::isThinkingChanged, this, &ChatController::canSendChanged);
}

void ChatController::setViewModel(PlayerViewModel *model)
{
    if (m_viewModel == model)
        return;
    if (m_viewModel)
        disconnect(m_viewModel, nullptr, this, nullptr);
    m_viewModel = model;
    if (model)
        connect(model, &PlayerViewModel::chatMessagesChanged, this, &ChatController::messageCountChanged);
    Q_EMIT viewModelChanged();
    // Another model brings another chat, so the count must be read again even though no message
    // was added.
    Q_EMIT messageCountChanged();
}

void ChatController::setBrief(const QVariant &brief)
{
    if (m_brief == brief)
        return;
    m_brief = brief;
    Q_EMIT briefChanged();
}

void ChatController::setInputText(const QString &text)
{
    if (m_inputText == text)
        return;
    m_inputText = text;
    Q_EMIT inputTextChanged();
}

void ChatController::setIsThinking(bool thinking)
{
    if (m_isThinking == thinking)
        return;
    m_isThinking = thinking;
    Q_EMIT isThinkingChanged();
}

bool ChatController::hasInput() const { return !trimHorizontalWhitespace(m_inputText).isEmpty(); }

QStringList ChatController::suggestions() const
{
    QStringList suggestions{QStringLiteral("Summarize the key takeaways"), QStringLiteral("What are the main arguments?"),
                            QStringLiteral("Explain the concepts in simple terms")};
    if (fromVariant<Brief>(m_brief))
        suggestions.append(QStringLiteral("What questions does this raise?"));
    return suggestions;
}

int ChatController::messageCount() const { return m_viewModel ? int(m_viewModel->chatMessages().size()) : 0; }

QString ChatController::noProviderReply()
{
    return QStringLiteral("No AI provider available. Download the Local AI model in Settings or add an API key.");
}

void ChatController::sendMessage(const QString &text)
{
    const QString question = trimHorizontalWhitespace(text);
    if (question.isEmpty() || m_isThinking || !m_viewModel || !m_viewModel->currentVideo())
        return;
    // With no usable provider the chat's hint says what to do; nothing is sent.
    if (m_providers().isEmpty())
        return;
    // Kept by value because the user may open another video before the reply comes; the reply is
    // then still filed under the video it was asked about.
    const QString videoId = m_viewModel->currentVideo()->id;
    m_viewModel->appendChatMessage(false, question);
    setInputText(QString());
    // Must come before answer() is called. A QCoro task starts at once and may finish without
    // suspending; setting the flag afterwards would then leave it on for good.
    setIsThinking(true);
    // The answer arrives by itself; nothing waits for it or cancels it.
    QCoro::Task<> answering = answer(videoId, question);
    // Destroying a QCoro task does not destroy its suspended coroutine, which runs on to its end.
    Q_UNUSED(answering);
}

// The parameters are values so that the coroutine holds its own copies; references to the locals
// of sendMessage() would dangle after the first suspension.
QCoro::Task<> ChatController::answer(QString videoId, QString question)
{
    // The controller may be destroyed during the wait, so this guard is tested before a member is
    // touched again.
    QPointer<ChatController> self(this);
    QCoro::Task<QString> generating = generateResponse(question);
    const QString reply = co_await std::move(generating);
    if (!self)
        co_return;
    if (m_viewModel)
        m_viewModel->appendChatMessageFor(videoId, true, reply);
    // Cleared even when the model is gone, or sending would stay blocked.
    setIsThinking(false);
}

QCoro::Task<QString> ChatController::generateResponse(QString question)
{
    const QList<AIProvider *> providers = m_providers();
    if (providers.isEmpty())
        co_return noProviderReply();
    const std::optional<Brief> brief = fromVariant<Brief>(m_brief);
    // The context only holds references, so the prompt is finished before the first suspension,
    // while the model and the local brief are still in place. The model is not null here because
    // sendMessage() checked it and the call has not suspended since.
    const ChatContext context{m_viewModel->currentVideo(), m_viewModel->transcript(), brief, m_viewModel->notes(),
                              m_viewModel->chatMessages()};
    const QString prompt = chatPrompt(context, question);
    // NOTE: made before it is awaited: GCC 12 can destroy temporaries of a co_await
    // expression twice.
    AIProvider &provider = *providers.first();
    // Copied before the wait, so the error text needs neither the provider nor this controller
    // afterwards.
    const QString providerName = provider.name();
    QCoro::Task<Result<QString, AIProviderError>> generating = provider.generate(chatSystemText(), prompt);
    Result<QString, AIProviderError> reply = co_await std::move(generating);
    if (!reply)
        co_return QStringLiteral("Error: ") + providerName + QStringLiteral(": ") + reply.error().description();
    co_return reply.value();
}

bool ChatController::openLink(const QUrl &url)
{
    if (!ChatMarkup::isOpenableLink(url))
        return false;
    m_openLink(url);
    return true;
}

} // namespace quillora
