// The coverage history's actions: a new brief, the bundle export and deletion.
#include "live/coveragehistorymodel.h"

#include "export/exportfeedback.h"
#include "export/exportmanager.h"
#include "live/coveragebriefservice.h"
#include "live/livecapturefiles.h"
#include "live/livelogging.h"
#include "live/livemonitorservice.h"
#include "store/appdatabase.h"

#include <QFile>

namespace quillora {

// Carries out what the user asks for the shown coverage and reports back through the model's
// state. The two long jobs are coroutines started by plain slots; dropping the task handle does
// not stop a QCoro coroutine, so each runs on alone. Each copies the shown coverage before it
// suspends and checks on resuming that the page still exists. Their failures go to the same alert
// text, while a failed deletion is only logged. Deletion takes two calls: a request stores the id,
// then the confirmation consumes it, deletes the rows, then the image files, and reloads the list.
void CoverageHistoryModel::startBriefGeneration()
{
    // The run goes on by itself; the page follows it through the model's state.
    QCoro::Task<> run = generateBriefForShown();
    Q_UNUSED(run);
}

QCoro::Task<> CoverageHistoryModel::generateBriefForShown()
{
    // A copy held in the coroutine frame, so a reload of the list during the wait cannot change
    // which coverage is meant.
    const std::optional<CoverageSession> coverage = shownCoverage();
    if (!coverage)
        co_return;
    QPointer<CoverageHistoryModel> self(this);
    // Lives until its run ends, even when the page goes first (releaseWhenIdle).
    CoverageBriefService *service = m_briefService;
    QCoro::Task<std::optional<CoverageBrief>> generating = service->generateBrief(*coverage);
    const std::optional<CoverageBrief> brief = co_await std::move(generating);
    // The page may have closed during the wait, and its members with it; nothing of the model may
    // be touched before this check.
    if (!self)
        co_return;
    if (!brief) {
        setExportError(service->status());
        co_return;
    }
    showBrief(*brief);
    loadDetail(coverage->id);
}

void CoverageHistoryModel::exportBundle()
{
    QCoro::Task<> run = exportShown();
    Q_UNUSED(run);
}

QCoro::Task<> CoverageHistoryModel::exportShown()
{
    const std::optional<CoverageSession> coverage = shownCoverage();
    if (!coverage)
        co_return;
    FileDialogSetup setup;
    setup.title = QStringLiteral("Export Bundle");
    setup.acceptMode = QFileDialog::AcceptOpen;
    setup.fileMode = QFileDialog::Directory;
    setup.message = QStringLiteral("Choose a folder to save the coverage bundle.");
    setup.acceptLabel = QStringLiteral("Export Here");
    setup.options = QFileDialog::ShowDirsOnly;
    setup.startFolder = ExportManager::shared().dialogStartFolder();
    const std::optional<QString> folder = m_chooseFolder(setup);
    // Cancelling ends here, before the exporting flag is raised, so there is nothing to undo.
    if (!folder || folder->isEmpty())
        co_return;

    QPointer<CoverageHistoryModel> self(this);
    setExporting(true);
    QCoro::Task<Result<QString, ExportError>> exporting =
        CoverageExporter::exportBundle(*coverage, *folder, m_bundleSources);
    const Result<QString, ExportError> exported = co_await std::move(exporting);
    if (!self)
        co_return;
    // Lowered before the result is looked at, so success and failure both clear it.
    setExporting(false);
    if (!exported) {
        setExportError(QStringLiteral("Could not export: ") + exported.error().description());
        co_return;
    }
    m_feedback->revealFile(exported.value());
}

void CoverageHistoryModel::endShownCoverage()
{
    const std::optional<CoverageSession> coverage = shownCoverage();
    if (!coverage || coverage->endedAt)
        return;
    if (m_monitor && m_monitor->currentCoverageId() == coverage->id) {
        m_monitor->endCoverage();
    } else {
        const auto ended = m_store.dbQueue().write(
            [&](Connection &db) { return AppDatabase::endCoverageAtLastActivity(db, coverage->id); });
        if (!ended)
            qCWarning(lcLive) << "a coverage could not be ended:" << ended.error().message;
    }
    loadCoverages();
    loadDetail(coverage->id);
}

void CoverageHistoryModel::requestDelete()
{
    const std::optional<CoverageSession> coverage = shownCoverage();
    if (!coverage)
        return;
    // Keeps the id instead of relying on the selection, so the coverage asked about is the one
    // deleted even if another is selected before the answer.
    m_confirmDeleteId = coverage->id;
    Q_EMIT confirmDeleteChanged();
}

void CoverageHistoryModel::cancelDelete()
{
    if (!m_confirmDeleteId)
        return;
    m_confirmDeleteId.reset();
    Q_EMIT confirmDeleteChanged();
}

void CoverageHistoryModel::confirmDelete()
{
    if (!m_confirmDeleteId)
        return;
    // Copied out before the reset, which empties the optional. With the request cleared first, a
    // second confirmation finds nothing and returns.
    const QString id = *m_confirmDeleteId;
    m_confirmDeleteId.reset();
    Q_EMIT confirmDeleteChanged();
    deleteCoverage(id);
    loadCoverages();
}

void CoverageHistoryModel::deleteCoverage(const QString &coverageId)
{
    // NOTE: the coverage being recorded into ends first, so its streams stop and write
    // their last rows now; a later stop or "End Coverage" would store them again.
    if (m_monitor && m_monitor->currentCoverageId() == coverageId)
        m_monitor->endCoverage();

    // Filled inside the write and used after it: the rows name the image files, so they must be
    // read before the deletes below take them.
    std::vector<LiveCapture> captures;
    const Result<void, StoreError> deleted = m_store.dbQueue().write([&](Connection &db) -> Result<void, StoreError> {
        auto read = AppDatabase::fetchCoverageCaptures(db, coverageId);
        if (!read)
            return Failure{read.error()};
        captures = std::move(read).value();
        if (auto streams = AppDatabase::deleteCoverageLiveSessions(db, coverageId); !streams)
            return Failure{streams.error()};
        if (auto coverage = AppDatabase::deleteCoverageSession(db, coverageId); !coverage)
            return Failure{coverage.error()};
        return {};
    });
    if (!deleted) {
        qCWarning(lcLive) << "a coverage could not be deleted:" << deleted.error().message;
        // The images stay when the rows could not be deleted, so no remaining capture is left
        // pointing at a removed file.
        return;
    }
    // The confirmation promises the captures go too; only images inside the live
    // captures folder are removed, whatever a row names.
    for (const LiveCapture &capture : captures) {
        const std::optional<QString> image = confinedCaptureImage(capture.imagePath, m_bundleSources.capturesDirectory);
        if (image && !QFile::remove(*image))
            qCWarning(lcLive) << "a deleted coverage's capture image could not be removed";
    }
}

} // namespace quillora
