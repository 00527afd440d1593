// The coverage history's state: the list, the selection and the selected coverage's
// detail, with every text the page shows.
#include "live/coveragehistorymodel.h"

#include "base/datestyle.h"
#include "export/desktopsavedialog.h"
#include "export/exportfeedback.h"
#include "live/coveragebriefpanel.h"
#include "live/coveragebriefservice.h"
#include "store/appdatabase.h"
#include "store/orempty.h"

#include <algorithm>

namespace quillora {

CoverageHistoryCollaborators CoverageHistoryCollaborators::defaults()
{
    // The values are matched to the members by position. The service is created without a parent,
    // because the model hands it back through releaseWhenIdle() and it may have to outlive the
    // model.
    return {
        &AppDatabase::shared(),
        [] { return new CoverageBriefService(); },
        CoverageExporter::BundleSources::defaults(),
        [](const FileDialogSetup &setup) {
            const std::unique_ptr<QFileDialog> dialog = makeFileDialog(setup);
            return runFileDialog(*dialog);
        },
        std::make_shared<DesktopFeedback>(),
        std::make_shared<DesktopSaveDialog>(),
    };
}

CoverageHistoryModel::CoverageHistoryModel(QObject *parent)
    : CoverageHistoryModel(CoverageHistoryCollaborators::defaults(), parent)
{
}

// The store pointer is dereferenced at once, so it must not be null, and the store must outlive
// the model. The feedback and save dialog are held only to be passed on to each brief panel.
CoverageHistoryModel::CoverageHistoryModel(CoverageHistoryCollaborators collaborators, QObject *parent)
    : QObject(parent),
      m_store(*collaborators.store),
      m_briefService(collaborators.makeBriefService()),
      m_bundleSources(std::move(collaborators.bundleSources)),
      m_chooseFolder(std::move(collaborators.chooseFolder)),
      m_feedback(std::move(collaborators.feedback)),
      m_saveDialog(std::move(collaborators.saveDialog))
{
    connect(m_briefService, &CoverageBriefService::isGeneratingChanged, this,
            &CoverageHistoryModel::briefButtonChanged);
    // Loading in the constructor means a new model already has its list and, when there is a
    // coverage, a selection with its detail.
    loadCoverages();
}

CoverageHistoryModel::~CoverageHistoryModel()
{
    // A run still going stores its brief; nothing shows it.
    m_briefService->disconnect(this);
    m_briefService->releaseWhenIdle();
}

void CoverageHistoryModel::setMonitor(LiveMonitorService *monitor)
{
    if (m_monitor == monitor)
        return;
    m_monitor = monitor;
    Q_EMIT monitorChanged();
}

void CoverageHistoryModel::setSelection(const QString &id)
{
    if (m_selection == id)
        return;
    // The selection is stored before the signal, so listeners read the new id, but the detail
    // lists still hold the previous coverage's records until loadDetail() announces them with
    // detailChanged. Setting the same id again returns early and reloads nothing.
    m_selection = id;
    Q_EMIT selectionChanged();
    loadDetail(id.isEmpty() ? std::nullopt : std::optional(id));
}

void CoverageHistoryModel::loadCoverages()
{
    m_coverages.replaceAll(orEmpty(
        m_store.dbQueue().read([](Connection &db) { return AppDatabase::fetchAllCoverageSessions(db); }),
        "the coverages"));
    // A selection stays, even when its coverage has gone.
    if (m_selection.isEmpty() && !coverages().empty())
        setSelection(coverages().front().id);
    // Sent even when setSelection() has just sent it: the title, dates and status are looked up in
    // the coverage list, which may have changed under an unchanged selection.
    Q_EMIT detailChanged();
}

void CoverageHistoryModel::loadDetail(const std::optional<QString> &coverageId)
{
    // No coverage empties every list, so nothing of the previous selection stays on the page.
    if (!coverageId) {
        m_sessions.setRecords({});
        m_quotes.clear();
        m_captures.clear();
        m_briefs.clear();
    } else {
        DatabaseQueue &queue = m_store.dbQueue();
        const QString &id = *coverageId;
        m_sessions.setRecords(orEmpty(
            queue.read([&](Connection &db) { return AppDatabase::fetchCoverageLiveSessions(db, id); }), "streams"));
        m_quotes = orEmpty(queue.read([&](Connection &db) { return AppDatabase::fetchCoverageQuotes(db, id); }),
                           "quotes");
        m_captures = orEmpty(
            queue.read([&](Connection &db) { return AppDatabase::fetchCoverageCaptures(db, id); }), "captures");
        m_briefs = orEmpty(queue.read([&](Connection &db) { return AppDatabase::fetchCoverageBriefs(db, id); }),
                           "briefs");
    }
    // The minimum keeps the end iterator inside the list when there are fewer quotes than the
    // limit. m_quotes itself stays whole, since the heading and the "more" text are worked out
    // from the full count.
    const size_t listed = std::min(m_quotes.size(), size_t(kListedQuotes));
    m_shownQuotes.setRecords(std::vector<LiveQuote>(m_quotes.begin(), m_quotes.begin() + long(listed)));
    Q_EMIT detailChanged();
    // The button's title depends on whether m_briefs is empty, which has just been decided anew.
    Q_EMIT briefButtonChanged();
}

std::optional<CoverageSession> CoverageHistoryModel::shownCoverage() const
{
    // Looks the coverage up on each call and returns a copy. An id that is no longer in the list
    // gives none, and the title and date range are then empty although the selection remains.
    const auto found = std::find_if(coverages().begin(), coverages().end(),
                                    [&](const CoverageSession &coverage) { return coverage.id == m_selection; });
    if (m_selection.isEmpty() || found == coverages().end())
        return std::nullopt;
    return *found;
}

QString CoverageHistoryModel::title() const
{
    const std::optional<CoverageSession> coverage = shownCoverage();
    return coverage ? coverage->name : QString();
}

QString CoverageHistoryModel::dateRangeText() const
{
    const std::optional<CoverageSession> coverage = shownCoverage();
    if (!coverage)
        return {};
    const DateStyle::DateTimeFormat dates(DateStyle::Length::Medium, DateStyle::Length::Short);
    // A coverage without an end time shows its start, the arrow and "ongoing".
    const QString end = coverage->endedAt ? dates.format(*coverage->endedAt) : QStringLiteral("ongoing");
    return dates.format(coverage->startedAt) + QStringLiteral(" \u2192 ") + end;
}

bool CoverageHistoryModel::isRunning() const
{
    const std::optional<CoverageSession> coverage = shownCoverage();
    // False has two meanings here: the coverage has ended, or none is shown.
    return coverage && !coverage->endedAt;
}

QString CoverageHistoryModel::statusText() const
{
    // Without this test a page with no coverage would say "Ended", because isRunning() is false
    // for it as well.
    if (!showsDetail())
        return {};
    return isRunning() ? QStringLiteral("Active") : QStringLiteral("Ended");
}

QString CoverageHistoryModel::streamsHeading() const
{
    return m_sessions.records().empty() ? QString() : QStringLiteral("Streams (%1)").arg(streamCount());
}

QString CoverageHistoryModel::quotesHeading() const
{
    return m_quotes.empty() ? QString() : QStringLiteral("Quotes (%1)").arg(quoteCount());
}

QString CoverageHistoryModel::moreQuotesText() const
{
    // Signed arithmetic lets the difference fall below zero. If the limit were 10, 12 quotes would
    // give "+ 2 more in the exported bundle", while 10 or 4 would give no text.
    const int beyond = quoteCount() - kListedQuotes;
    return beyond > 0 ? QStringLiteral("+ %1 more in the exported bundle").arg(beyond) : QString();
}

QString CoverageHistoryModel::briefButtonTitle() const
{
    // A run in progress takes precedence over the stored briefs. The service's generating signal
    // is forwarded as briefButtonChanged, so the title follows the start and end of a run.
    if (isGenerating())
        return QStringLiteral("Generating\u2026");
    return m_briefs.empty() ? QStringLiteral("Generate Brief") : QStringLiteral("Regenerate Brief");
}

bool CoverageHistoryModel::isGenerating() const { return m_briefService->isGenerating(); }

void CoverageHistoryModel::showBrief(const CoverageBrief &brief)
{
    // The owner is found by the brief's own coverage id, not by the selection, so a brief of
    // another coverage still gets the right name. "Coverage" stands in when its owner is not in
    // the list.
    const auto owner = std::find_if(coverages().begin(), coverages().end(),
                                    [&](const CoverageSession &coverage) { return coverage.id == brief.coverageId; });
    const QString name = owner != coverages().end() ? owner->name : QStringLiteral("Coverage");
    // The old panel is deleted from the event loop, after briefPanelChanged has let the page move
    // to the new one. The model is the new panel's parent, so an open panel goes with it.
    if (m_briefPanel)
        m_briefPanel->deleteLater();
    m_briefPanel = new CoverageBriefPanel(brief, name, m_saveDialog, m_feedback, this);
    Q_EMIT briefPanelChanged();
}

void CoverageHistoryModel::openBrief()
{
    // Takes the same first entry that an export writes as brief.md; with no brief nothing opens.
    if (!m_briefs.empty())
        showBrief(m_briefs.front());
}

void CoverageHistoryModel::closeBrief()
{
    if (!m_briefPanel)
        return;
    // The sheet may still be closing over it.
    m_briefPanel->deleteLater();
    // Cleared before the signal, so the page reads no panel while the old object still exists.
    m_briefPanel = nullptr;
    Q_EMIT briefPanelChanged();
}

void CoverageHistoryModel::setExportError(std::optional<QString> text)
{
    // No error and an empty error text compare as different values, so clearing has to pass
    // nullopt.
    if (m_exportError == text)
        return;
    m_exportError = std::move(text);
    Q_EMIT exportErrorChanged();
}

void CoverageHistoryModel::clearExportError() { setExportError(std::nullopt); }

void CoverageHistoryModel::setExporting(bool exporting)
{
    if (m_isExporting == exporting)
        return;
    m_isExporting = exporting;
    Q_EMIT isExportingChanged();
}

} // namespace quillora
