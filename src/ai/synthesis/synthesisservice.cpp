#include "ai/synthesis/synthesisservice.h"

#include "ai/synthesis/synthesisprompts.h"
#include "ai/synthesis/topicclustering.h"
#include "store/record.h"
#include "store/recordstamps.h"

#include <QPointer>
#include <QSet>

#include <nlohmann/json.hpp>

namespace quillora {

namespace {

// Each covered video once, in the order the briefs first name it.
QStringList distinctVideoIds(const std::vector<Brief> &briefs)
{
    QStringList ids;
    QSet<QString> seen;
    for (const Brief &brief : briefs) {
        if (!seen.contains(brief.videoId)) {
            seen.insert(brief.videoId);
            ids.append(brief.videoId);
        }
    }
    return ids;
}

// The last word of a deep analysis: done, or how many of the clusters asked about
// could not be analysed and the provider's first reason.
QString deepAnalysisOutcome(int asked, int failed, const QString &reason)
{
    if (failed == 0)
        return QStringLiteral("Deep analysis complete");
    if (failed == asked) {
        const QString which = asked == 1 ? QStringLiteral("the cluster")
                                         : QStringLiteral("any of the %1 clusters").arg(asked);
        return QStringLiteral("Deep analysis failed: could not analyse ") + which + QStringLiteral(" \u2014 ") + reason;
    }
    return QStringLiteral("Deep analysis finished, but %1 of %2 clusters could not be analysed and keep their "
                          "classification \u2014 ")
               .arg(failed)
               .arg(asked)
        + reason;
}

} // namespace

void from_json(const nlohmann::json &json, SynthesisService::ClassResult &result)
{
    result.classification = QString::fromStdString(json.at("classification").get<std::string>());
}

SynthesisService::SynthesisService(AIManager &aiManager, AppDatabase &database, QObject *parent)
    : SynthesisService([&aiManager] { return aiManager.listProviders(aiManager.routing().synthesis); }, database,
                       parent)
{
}

SynthesisService::SynthesisService(ProviderList providers, AppDatabase &database, QObject *parent)
    : QObject(parent), m_providers(std::move(providers)), m_database(database)
{
}

std::vector<TopicCluster> SynthesisService::buildTopicClusters(const std::vector<Brief> &briefs,
                                                               const std::vector<Video> &videos)
{
    return quillora::buildTopicClusters(briefs, videos);
}

AIProvider *SynthesisService::firstProvider() const
{
    const QList<AIProvider *> providers = m_providers();
    return providers.isEmpty() ? nullptr : providers.first();
}

QCoro::Task<std::vector<TopicCluster>> SynthesisService::runDeepAnalysis(std::vector<TopicCluster> clusters)
{
    // NOTE: the page may go, and this service with it, while a request is out.
    QPointer<SynthesisService> self(this);
    // One provider for the whole run: a rate limit on it is not a reason to ask another.
    QPointer<AIProvider> provider = firstProvider();
    setProcessing(true);
    setStatus(QStringLiteral("Running deep analysis..."));

    const QString total = QString::number(clusters.size());
    int asked = 0;
    int failed = 0;
    QString firstReason;
    for (std::size_t index = 0; index < clusters.size(); ++index) {
        TopicCluster &cluster = clusters[index];
        if (cluster.claims.size() < 2)
            continue;
        setStatus(QStringLiteral("Analyzing cluster ") + QString::number(index + 1) + QLatin1Char('/') + total
                  + QStringLiteral(": ") + cluster.topic);
        ++asked;
        Result<ClassResult, AIProviderError> answer = Failure{AIProviderError::notConfigured()};
        if (provider) {
            QCoro::Task<Result<ClassResult, AIProviderError>> asking =
                provider->generateJSON<ClassResult>(deepAnalysisSystemText(), deepAnalysisPrompt(cluster));
            answer = co_await std::move(asking);
            if (!self) {
                std::vector<TopicCluster> unfinished = std::move(clusters);
                co_return unfinished;
            }
        }
        // A failed request, like an unknown text or the right word in another case,
        // keeps the first classification; only the failure is counted.
        if (!answer) {
            if (failed++ == 0)
                firstReason = answer.error().description();
        } else if (const auto classification = fromRawString<ClusterClassification>(answer->classification)) {
            cluster.classification = *classification;
        }
    }

    setProcessing(false);
    setStatus(deepAnalysisOutcome(asked, failed, firstReason));
    std::vector<TopicCluster> analysed = std::move(clusters);
    co_return analysed;
}

QCoro::Task<std::optional<CompiledDocument>> SynthesisService::compileDocument(QString title, QString scope,
                                                                               std::vector<TopicCluster> clusters,
                                                                               std::vector<Brief> briefs)
{
    QPointer<SynthesisService> self(this);
    AppDatabase *database = &m_database;
    AIProvider *provider = firstProvider();
    setProcessing(true);
    setStatus(QStringLiteral("Compiling document..."));

    std::vector<TopicCluster> kept;
    for (TopicCluster &cluster : clusters) {
        if (cluster.userDecision != ClusterDecision::Exclude)
            kept.push_back(std::move(cluster));
    }

    // The local provider keeps the list from ever being empty; were it empty, no key is the reason.
    Result<QString, AIProviderError> answer = Failure{AIProviderError::notConfigured()};
    if (provider) {
        QCoro::Task<Result<QString, AIProviderError>> asking =
            provider->generate(compiledDocumentSystemText(), compiledDocumentPrompt(title, scope, kept));
        answer = co_await std::move(asking);
    }
    if (!answer) {
        if (self) {
            setProcessing(false);
            setStatus(QStringLiteral("Compilation failed: ") + answer.error().description());
        }
        co_return std::nullopt;
    }

    CompiledDocument document{newRecordId(), title, scope, answer.value(), std::move(kept), distinctVideoIds(briefs),
                              nowSeconds(), std::nullopt, false};
    // The answer is kept even when the page has gone: it cost a request.
    const Result<void, StoreError> saved = database->saveCompiledDocument(document);
    if (self) {
        setProcessing(false);
        setStatus(saved ? QStringLiteral("Document compiled")
                        : QStringLiteral("Document compiled — not saved: ") + saved.error().description());
    }
    std::optional<CompiledDocument> compiled = std::move(document);
    co_return compiled;
}

void SynthesisService::setProcessing(bool processing)
{
    if (m_isProcessing == processing)
        return;
    m_isProcessing = processing;
    emit isProcessingChanged();
}

void SynthesisService::setStatus(const QString &status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged();
}

} // namespace quillora
