/*
 * Carries a coverage from its stored records to a finished brief. generateBrief() is one coroutine
 * that awaits the timeline from a worker, then asks the synthesis providers one at a time until
 * one answers, and stores that answer. Progress reaches the page through the status and generating
 * properties, whose setters signal only real changes. A count of the runs going, together with the
 * released flag, decides when the service may be deleted, so each exit from a run has to pass
 * through endRun().
 */
#include "live/coveragebriefservice.h"

#include "ai/providers/aimanager.h"
#include "ai/providers/providerfallback.h"
#include "live/coveragebriefprompt.h"
#include "live/livelogging.h"
#include "store/appdatabase.h"
#include "store/recordstamps.h"

#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrentRun>

namespace quillora {

CoverageBriefService::CoverageBriefService(QObject *parent)
    : CoverageBriefService(AIManager::shared(), AppDatabase::shared(), [] { return nowSeconds(); }, parent)
{
}

// The manager and the store are kept as references, so both must outlive the service and its runs.
CoverageBriefService::CoverageBriefService(AIManager &aiManager, AppDatabase &store, Clock clock, QObject *parent)
    : QObject(parent), m_aiManager(aiManager), m_store(store), m_clock(std::move(clock))
{
}

QString CoverageBriefService::systemText() { return coverageBriefSystemText(); }

QString CoverageBriefService::userText(const CoverageSession &coverage, const QString &timeline)
{
    return coverageBriefUserText(coverage, timeline);
}

// The coverage is taken by value, so the coroutine keeps its own copy while it is suspended. The
// worker gets another copy and a pointer to the store, and never touches the service itself.
QCoro::Task<QString> CoverageBriefService::buildTimeline(CoverageSession coverage)
{
    // The locale is read here: a worker must not read the application's default.
    QFuture<QString> building = QtConcurrent::run([store = &m_store, coverage, locale = QLocale()] {
        return coverageTimelineText(coverage, readCoverageStreams(*store, coverage.id), locale);
    });
    QString timeline = co_await building;
    co_return timeline;
}

QCoro::Task<std::optional<CoverageBrief>> CoverageBriefService::generateBrief(CoverageSession coverage)
{
    // NOTE: the service outlives every run (releaseWhenIdle), so `this` stays valid
    // across each suspension.
    ++m_runsGoing;
    // The count goes up before the first suspension, so a releaseWhenIdle() that arrives while the
    // timeline is being built finds the run and leaves the service alive.
    setGenerating(true);
    setStatus(QStringLiteral("Gathering timeline..."));

    QCoro::Task<QString> building = buildTimeline(coverage);
    const QString timeline = co_await std::move(building);
    if (timeline.isEmpty()) {
        // The status is set before endRun(), here and at the other exits, so a listener told that
        // generating has stopped already reads the final text.
        setStatus(QStringLiteral("No activity found for this coverage yet \u2014 let streams run longer and retry."));
        endRun();
        co_return std::nullopt;
    }

    const QList<AIProvider *> providers = m_aiManager.listProviders(m_aiManager.routing().synthesis);
    if (providers.isEmpty()) {
        setStatus(QStringLiteral("No AI provider configured \u2014 add an API key in Settings."));
        endRun();
        co_return std::nullopt;
    }
    setStatus(QStringLiteral("Synthesizing brief..."));

    const QString system = systemText();
    const QString user = userText(coverage, timeline);
    ProviderFailures failures;
    // Providers are asked strictly in list order, and the first answer ends the run. With three
    // providers of which the first fails and the second answers, the third is never asked and the
    // brief carries the second one's name.
    for (AIProvider *provider : providers) {
        const QString name = provider->name();
        QCoro::Task<Result<QString, AIProviderError>> asking = provider->generate(system, user);
        Result<QString, AIProviderError> answer = co_await std::move(asking);
        if (!answer) {
            // Every failure, a rate limit too, hands over to the next provider at once.
            qCWarning(lcLive) << "a coverage brief from" << name << "failed:" << answer.error().description();
            failures.add(name, answer.error());
            continue;
        }

        // The clock is read after the answer has arrived, so the brief's time is that of its
        // completion, not of the request.
        CoverageBrief brief{newRecordId(), coverage.id, answer.value(), name, m_clock()};
        const Result<void, StoreError> saved =
            m_store.dbQueue().write([&](Connection &db) { return AppDatabase::saveCoverageBrief(db, brief); });
        // Kept whether or not the write succeeded, and before the signal, so a listener finds the
        // new brief in lastBrief().
        m_lastBrief = brief;
        Q_EMIT lastBriefChanged();
        const QString ready = QStringLiteral("Brief ready (") + name + QLatin1Char(')');
        if (saved) {
            setStatus(ready);
        } else {
            // Announced as not saved, so the user can still copy it or save it as a file.
            qCWarning(lcLive) << "a coverage brief could not be stored:" << saved.error().message;
            setStatus(ready + QStringLiteral(" \u2014 not saved: ") + saved.error().description());
        }
        endRun();
        // Moving from the brief is left to the very end, after it has been written and copied into
        // m_lastBrief.
        std::optional<CoverageBrief> made = std::move(brief);
        co_return made;
    }

    setStatus(QStringLiteral("Brief generation failed: ") + failures.text().value_or(QString()));
    endRun();
    co_return std::nullopt;
}

void CoverageBriefService::releaseWhenIdle()
{
    // With no run going the object is gone when this returns, so the caller must not use its
    // pointer again. Otherwise the flag tells endRun() to delete it.
    m_released = true;
    if (m_runsGoing == 0)
        delete this;
}

void CoverageBriefService::endRun()
{
    setGenerating(false);
    --m_runsGoing;
    // The coroutine still returns through this object's frame: deleted from the event loop.
    if (m_released && m_runsGoing == 0)
        deleteLater();
}

void CoverageBriefService::setGenerating(bool generating)
{
    if (m_isGenerating == generating)
        return;
    m_isGenerating = generating;
    Q_EMIT isGeneratingChanged();
}

void CoverageBriefService::setStatus(const QString &status)
{
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

} // namespace quillora
