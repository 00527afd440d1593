/*
 * Runs the history model beside a live monitor on the same database and checks that the two agree
 * when a coverage is deleted or ended from the history. Each test opens a stream, starts a
 * coverage on the service and then builds the history with that service as its monitor. Acting on
 * the coverage being recorded must stop the recording as well, while acting on any other must
 * leave the monitor alone. The checks therefore read both the service's current coverage and
 * sessions and the stored rows.
 */
#include "live/coveragehistorymodel.h"

#include "live/coveragebriefservice.h"
#include "briefproviders.h"
#include "coveragepagefakes.h"
#include "livemonitorfixture.h"

#include <QTest>

#include <gtest/gtest.h>

namespace quillora {
namespace {

// The history page over a live monitor whose tabs run on fakes.
class CoverageHistoryMonitorTest : public test::LiveMonitorTest {
protected:
    // The folder dialog answers as cancelled and both clocks stand at 0, which is enough because
    // these tests only delete and end coverages. The monitor is set after construction, before the
    // test acts on the model.
    std::unique_ptr<CoverageHistoryModel> makeHistory(LiveMonitorService &monitor)
    {
        auto model = std::make_unique<CoverageHistoryModel>(CoverageHistoryCollaborators{
            db.get(),
            [this] { return new CoverageBriefService(*providers.ai, *db, [] { return std::int64_t(0); }); },
            {db.get(), home.applicationFolder() + QStringLiteral("/live-captures"), [] { return std::int64_t(0); }},
            [](const FileDialogSetup &) { return std::optional<QString>(); },
            std::make_shared<test::RecordingFeedback>(),
            std::make_shared<test::FakeSaveDialog>(),
        });
        model->setMonitor(&monitor);
        return model;
    }

    // Reads one integer, a count or a column such as endedAt. It gives -1 when the read fails or
    // finds no value, which no count can equal.
    std::int64_t rows(std::string_view sql, const QString &id)
    {
        auto found = db->dbQueue().read([&](Connection &c) { return c.fetchInt(sql, {id}); });
        EXPECT_TRUE(found.ok());
        return found.ok() ? found->value_or(-1) : -1;
    }

    test::BriefProviders providers;
};

TEST_F(CoverageHistoryMonitorTest, DeletingTheCoverageBeingRecordedEndsItFirstSoNothingComesBack)
{
    std::unique_ptr<LiveMonitorService> service = makeService();
    LiveTab *tab = addStream(*service);
    // The id is copied now because the delete ends the tab, and the rows are looked up by it
    // afterwards.
    const QString sessionId = tab->session().id;
    const CoverageSession coverage = service->startCoverage(QStringLiteral("Night"));
    givenWindowAt(*tab, 5, QStringLiteral("Polls close in the east."));
    // A segment must be in the table before the delete, or the count of 0 at the end would prove
    // nothing.
    ASSERT_EQ(rows("SELECT COUNT(*) FROM live_transcript_segments WHERE videoId = ?", sessionId), 1);
    const std::unique_ptr<CoverageHistoryModel> history = makeHistory(*service);
    ASSERT_EQ(history->selection(), coverage.id);

    history->requestDelete();
    // Confirming has to end the recording before the rows are removed. A tab still running could
    // save its session again and bring back a stream whose coverage is gone.
    history->confirmDelete();

    EXPECT_FALSE(service->hasCurrentCoverage());
    EXPECT_TRUE(service->activeSessions().empty());
    // The stopped tab goes, a second "End Coverage" finds none, and the page closes.
    QTest::qWait(50);
    service->endCoverage();
    service.reset();
    // The rows are counted only after the service is destroyed, so anything written while it shut
    // down would show up here.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM live_sessions WHERE id = ?", sessionId), 0);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM coverage_sessions WHERE id = ?", coverage.id), 0);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM live_transcript_segments WHERE videoId = ?", sessionId), 0);
    EXPECT_FALSE(history->showsDetail());
}

TEST_F(CoverageHistoryMonitorTest, DeletingAnotherCoverageLeavesTheCurrentOneRecording)
{
    std::unique_ptr<LiveMonitorService> service = makeService();
    LiveTab *tab = addStream(*service);
    const CoverageSession current = service->startCoverage(QStringLiteral("Tonight"));
    // This coverage starts at 1 and ended at 2, far earlier than the current one, so it isn't the
    // one selected at first and has to be chosen by id.
    CoverageSession past{QStringLiteral("PAST"), QStringLiteral("Last week"), 1, 2, 1};
    ASSERT_TRUE(db->saveCoverageSession(past).ok());
    const std::unique_ptr<CoverageHistoryModel> history = makeHistory(*service);
    history->setSelection(past.id);

    history->requestDelete();
    history->confirmDelete();

    EXPECT_EQ(service->currentCoverageId(), current.id);
    ASSERT_EQ(service->activeSessions().size(), 1u);
    // Comparing pointers shows that the very same tab is still there, not a new one opened in its
    // place.
    EXPECT_EQ(service->activeSessions().front(), tab);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM coverage_sessions WHERE id = ?", past.id), 0);
}

TEST_F(CoverageHistoryMonitorTest, EndingACoverageFromTheHistoryEndsTheOneBeingRecordedOrOneLeftRunning)
{
    std::unique_ptr<LiveMonitorService> service = makeService();
    LiveTab *tab = addStream(*service);
    const QString recordingSession = tab->sessionId();
    const CoverageSession current = service->startCoverage(QStringLiteral("Tonight"));
    // One a process that is gone left running, its stream too.
    ASSERT_TRUE(db->saveCoverageSession({QStringLiteral("LEFT"), QStringLiteral("Yesterday"), 10, std::nullopt, 10}).ok());
    // The session is tied to LEFT and its start moved back to 10, so the quote created at 40 is
    // the latest activity in that coverage.
    LiveSession left = storedSession(QStringLiteral("https://cdn.example/old.m3u8"));
    left.coverageId = QStringLiteral("LEFT");
    left.startedAt = 10;
    ASSERT_TRUE(db->saveLiveSession(left).ok());
    ASSERT_TRUE(db->insertLiveQuote({QStringLiteral("Q"), left.id, QStringLiteral("said"), 1, 2, left.title,
                                     left.sourceURL, 40})
                    .ok());
    const std::unique_ptr<CoverageHistoryModel> history = makeHistory(*service);

    // The one left running: it ends at its last activity, and the monitor records on.
    history->setSelection(QStringLiteral("LEFT"));
    ASSERT_TRUE(history->isRunning());
    history->endShownCoverage();
    EXPECT_FALSE(history->isRunning()) << "History would offer nothing but \"ongoing\"";
    // The end is the quote's creation time, 40, and not the start at 10 or the moment of the call.
    // The stream left active gets the same end as its coverage.
    EXPECT_EQ(rows("SELECT endedAt FROM coverage_sessions WHERE id = ?", QStringLiteral("LEFT")), 40);
    EXPECT_EQ(rows("SELECT endedAt FROM live_sessions WHERE id = ?", left.id), 40);
    // Ending LEFT must not reach the monitor's own endCoverage, which would stop "Tonight"
    // instead.
    EXPECT_EQ(service->currentCoverageId(), current.id);
    EXPECT_EQ(service->activeSessions().size(), 1u);

    // The one being recorded: the monitor ends it and its streams.
    history->setSelection(current.id);
    ASSERT_TRUE(history->isRunning());
    // The same call now has to go through the monitor, because the shown coverage is the one it is
    // recording.
    history->endShownCoverage();
    EXPECT_FALSE(history->isRunning());
    EXPECT_FALSE(service->hasCurrentCoverage());
    EXPECT_TRUE(service->activeSessions().empty());
    // Ending keeps the stream's row and only marks it ended, unlike a delete, which removes it.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM live_sessions WHERE id = ? AND state = 'ended'", recordingSession), 1);
}

} // namespace
} // namespace quillora
