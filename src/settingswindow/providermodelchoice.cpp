/*
 * Turns one cloud provider's model list into display names with the default marked, and turns a
 * pick or typed name back into the model the provider keeps. Names are worked out from the
 * provider at each call; only the status text and the asking flag change here. A refresh runs
 * through runRefresh, which asks the service, stores the answer and signals when the shown list
 * differs. ProviderModelsModel refreshes its three choices together when ProviderSetup reports a
 * change.
 */
#include "settingswindow/providermodelchoice.h"

#include "ai/providers/aimanager.h"
#include "ai/providers/providersetup.h"
#include "settingswindow/settingslogging.h"

namespace quillora {

ProviderModelChoice::ProviderModelChoice(CloudProvider &provider, QString title, QObject *parent)
    : QObject(parent), m_provider(provider), m_title(std::move(title))
{
}

QStringList ProviderModelChoice::choices() const
{
    const QString fallback = m_provider.models().defaultModel();
    // The default leads even when the service does not list it, and the loop skips it so it shows
    // once: served a, b, c with default b gives "b (default)", a, c.
    QStringList shown{fallback + kDefaultMark};
    for (const QString &model : m_provider.models().served())
        if (model != fallback)
            shown.append(model);
    return shown;
}

QString ProviderModelChoice::current() const
{
    const QString chosen = m_provider.models().chosen();
    return chosen == m_provider.models().defaultModel() ? chosen + kDefaultMark : chosen;
}

void ProviderModelChoice::choose(const QString &shown)
{
    QString model = shown.trimmed();
    // The trimmed mark is "(default)", and the text before it is ignored, so any marked name picks
    // the default of this moment.
    if (model.endsWith(kDefaultMark.trimmed()))
        model = m_provider.models().defaultModel();
    // Compared with the value after storing, so choosing the current model again emits nothing.
    const QString before = current();
    m_provider.models().choose(model);
    if (current() != before)
        emit currentChanged();
}

void ProviderModelChoice::refresh()
{
    if (!m_asking && m_provider.isConfigured())
        runRefresh();
}

QCoro::Task<> ProviderModelChoice::runRefresh()
{
    // This object may be deleted while the service answers, so the guard is tested before any
    // member is touched again.
    QPointer<ProviderModelChoice> self(this);
    // Set before the wait, as the asking flag is what makes refresh() skip while a request runs.
    setStatus(QStringLiteral("Asking %1 for its models…").arg(m_title), true);
    QCoro::Task<Result<QStringList, AIProviderError>> listing = m_provider.listModels();
    const Result<QStringList, AIProviderError> listed = co_await std::move(listing);
    if (!self)
        co_return;
    if (!listed) {
        qCInfo(lcSettings).noquote() << m_title << "listed no models:" << listed.error().description();
        setStatus(QStringLiteral("Models not listed: ") + listed.error().description(), false);
        co_return;
    }
    const QStringList before = choices();
    // Reached only on success; a failed listing returns above and leaves the kept names alone.
    m_provider.models().keepServed(*listed);
    setStatus(QString(), false);
    if (choices() != before)
        emit choicesChanged();
}

void ProviderModelChoice::setStatus(const QString &status, bool asking)
{
    if (status == m_status && asking == m_asking)
        return;
    m_status = status;
    m_asking = asking;
    emit statusChanged();
}

ProviderModelsModel::ProviderModelsModel(QObject *parent)
    : ProviderModelsModel(AIManager::shared().openai(), AIManager::shared().anthropic(), AIManager::shared().gemini(),
                          parent)
{
}

ProviderModelsModel::ProviderModelsModel(CloudProvider &openai, CloudProvider &anthropic, CloudProvider &gemini,
                                         QObject *parent)
    : QObject(parent),
      m_openai(new ProviderModelChoice(openai, QStringLiteral("OpenAI"), this)),
      m_anthropic(new ProviderModelChoice(anthropic, QStringLiteral("Anthropic"), this)),
      m_gemini(new ProviderModelChoice(gemini, QStringLiteral("Gemini"), this))
{
    connect(&ProviderSetup::shared(), &ProviderSetup::changed, this, &ProviderModelsModel::refreshAll);
}

void ProviderModelsModel::refreshAll()
{
    for (ProviderModelChoice *choice : {m_openai, m_anthropic, m_gemini})
        choice->refresh();
}

} // namespace quillora
