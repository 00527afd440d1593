/*
 * Drives the synthesis page from reading the store to showing a compiled document. loadData()
 * fills the briefs and videos, buildTensionMap() makes clusters of them, and two coroutines pass
 * the clusters to the service and store what comes back. The visible panel is derived from
 * m_showResult, m_compiledDoc and the clusters rather than stored, so code that changes these
 * compares panel() before and after to decide whether to emit panelChanged.
 */
#include "graphpages/synthesispagemodel.h"

#include "base/countednoun.h"
#include "store/appdatabase.h"
#include "store/orempty.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace quillora {

SynthesisPageModel::SynthesisPageModel(QObject *parent)
    : SynthesisPageModel(std::make_unique<SynthesisService>(AIManager::shared(), AppDatabase::shared()),
                         AppDatabase::shared(), AIManager::shared().hasAnyProvider(),
                         [](const QString &text) { QGuiApplication::clipboard()->setText(text); }, parent)
{
    // Having this model as context ends the connection with it, since the shared manager is not
    // owned here.
    connect(&AIManager::shared(), &AIManager::hasAnyProviderChanged, this,
            [this] { setHasProvider(AIManager::shared().hasAnyProvider()); });
}

SynthesisPageModel::SynthesisPageModel(SynthesisService::ProviderList providers, AppDatabase &database,
                                       bool hasProvider, Clipboard clipboard, QObject *parent)
    : SynthesisPageModel(std::make_unique<SynthesisService>(std::move(providers), database), database, hasProvider,
                         std::move(clipboard), parent)
{
}

// The other constructors delegate here. The service must not be null, as it is used unchecked from
// here on.
SynthesisPageModel::SynthesisPageModel(std::unique_ptr<SynthesisService> service, AppDatabase &database,
                                       bool hasProvider, Clipboard clipboard, QObject *parent)
    : QObject(parent), m_database(database), m_service(std::move(service)), m_hasProvider(hasProvider),
      m_clipboard(std::move(clipboard))
{
    // isProcessing() and status() read the service directly and keep no copy, so its signals are
    // passed on as this model's own.
    connect(m_service.get(), &SynthesisService::isProcessingChanged, this, &SynthesisPageModel::isProcessingChanged);
    connect(m_service.get(), &SynthesisService::statusChanged, this, &SynthesisPageModel::statusChanged);
}

SynthesisPageModel::~SynthesisPageModel() = default;

void SynthesisPageModel::setHasProvider(bool has)
{
    if (has == m_hasProvider)
        return;
    m_hasProvider = has;
    emit hasProviderChanged();
}

SynthesisPageModel::Panel SynthesisPageModel::panel() const
{
    // Needs both the flag and a document: a failed compile can leave the flag set with no
    // document, and the page then falls through to the map.
    if (m_showResult && m_compiledDoc)
        return Panel::Result;
    if (!m_clusters.clusters().empty())
        return Panel::TensionMap;
    return Panel::Start;
}

QString SynthesisPageModel::startTitle() const
{
    return QStringLiteral("Synthesize across ")
        + countedNoun(qint64(m_briefs.size()), QStringLiteral("processed video"));
}

void SynthesisPageModel::setScopeQuery(const QString &query)
{
    if (query == m_scopeQuery)
        return;
    m_scopeQuery = query;
    emit scopeQueryChanged();
}

QString SynthesisPageModel::tensionMapTitle() const
{
    return QStringLiteral("Tension Map \u2014 %1 clusters").arg(m_clusters.clusters().size());
}

bool SynthesisPageModel::isProcessing() const { return m_service->isProcessing(); }

QString SynthesisPageModel::status() const { return m_service->status(); }

QString SynthesisPageModel::documentTitle() const { return m_compiledDoc ? m_compiledDoc->title : QString(); }

QString SynthesisPageModel::documentBody() const { return m_compiledDoc ? m_compiledDoc->bodyMarkdown : QString(); }

void SynthesisPageModel::loadData()
{
    m_briefs = orEmpty(m_database.fetchAllBriefs(), "briefs");
    m_videos = orEmpty(m_database.fetchAllVideos(), "videos");
    emit dataChanged();
}

void SynthesisPageModel::buildTensionMap()
{
    // Going from no clusters to some turns Start into TensionMap and emits panelChanged;
    // rebuilding while the map shows emits only clustersChanged.
    const Panel before = panel();
    m_clusters.setClusters(SynthesisService::buildTopicClusters(m_briefs, m_videos));
    emit clustersChanged();
    if (panel() != before)
        emit panelChanged();
}

void SynthesisPageModel::startDeepAnalysis()
{
    if (m_service->isProcessing())
        return;
    // A QCoro task starts at once and runs on after its Task object is dropped, so this returns
    // when the coroutine first suspends or ends.
    analyse();
}

QCoro::Task<> SynthesisPageModel::analyse()
{
    // NOTE: the sheet may close, and this model go, while the provider answers.
    QPointer<SynthesisPageModel> self(this);
    QCoro::Task<std::vector<TopicCluster>> running = m_service->runDeepAnalysis(m_clusters.clusters());
    const std::vector<TopicCluster> analysed = co_await std::move(running);
    if (!self)
        co_return;
    m_clusters.takeClassifications(analysed);
}

void SynthesisPageModel::startCompile()
{
    if (m_service->isProcessing())
        return;
    compile();
}

QCoro::Task<> SynthesisPageModel::compile()
{
    QPointer<SynthesisPageModel> self(this);
    // Fixed before the first suspension, so edits to the scope field during the run do not affect
    // this document.
    const QString scope = m_scopeQuery.isEmpty() ? QStringLiteral("all") : m_scopeQuery;
    QCoro::Task<std::optional<CompiledDocument>> compiling =
        m_service->compileDocument(docTitle, scope, m_clusters.clusters(), m_briefs);
    std::optional<CompiledDocument> document = co_await std::move(compiling);
    // No member may be touched before this test, because the model may have been destroyed during
    // the wait.
    if (!self)
        co_return;
    // Taken after the wait, not before it, because the panel may have changed meanwhile and only
    // this step's own effect should be signalled.
    const Panel before = panel();
    m_compiledDoc = std::move(document);
    emit documentChanged();
    // On failure the flag is left alone. If the result panel was showing, losing the document
    // alone moves panel() back, and the comparison below reports it.
    if (m_compiledDoc)
        m_showResult = true;
    if (panel() != before)
        emit panelChanged();
}

void SynthesisPageModel::setDecision(int row, int index) { m_clusters.setDecision(row, index); }

void SynthesisPageModel::copyMarkdown()
{
    // Without a document the clipboard keeps its contents.
    if (m_compiledDoc)
        m_clipboard(m_compiledDoc->bodyMarkdown);
}

// Only the flag is lowered, so with no clusters this leads to the start panel instead.
void SynthesisPageModel::backToMap() { setShowResult(false); }

void SynthesisPageModel::setShowResult(bool show)
{
    const Panel before = panel();
    m_showResult = show;
    if (panel() != before)
        emit panelChanged();
}

} // namespace quillora
